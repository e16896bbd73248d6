#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// The two kinds of video the demo records, chosen by the file name's
// extension (in any case): H.264 in MP4 or VP9 in WebM.
enum class VideoContainer { Mp4, WebM };

std::optional<VideoContainer> videoContainerFor(const std::filesystem::path& file);

// Frames per second as a fraction.
struct VideoFrameRate {
    int numerator = 30;
    int denominator = 1;
};

// One video frame per rendered frame: at the fixed clock's rate (a step of
// 0.04 s gives 25 per second), or 30 per second on the wall clock or a still
// fixed clock. The step is one videoClockProblem accepts.
VideoFrameRate videoFrameRateFor(const std::optional<double>& timeStep);

// The fixed clock's steps a recording accepts (0 aside): 1000 to 0.1 frames
// per second. Outside them a player would show nothing sensible.
inline constexpr double minRecordTimeStep = 0.001;
inline constexpr double maxRecordTimeStep = 10.0;

// Why a recording on this clock cannot be made, or an empty string.
std::string videoClockProblem(const std::optional<double>& timeStep);

// The memory a recording keeps while it runs: the queue of frames waiting
// for the encoder and an allowance for the encoder's own memory (x264's
// grows with the processors it starts threads for).
std::uint64_t videoMemoryBytes(std::uint32_t width, std::uint32_t height, VideoContainer container);

// Frames the queue between the frame loop and the encoder holds: enough to
// ride out an encoder's uneven pace without holding up the render.
inline constexpr std::uint32_t videoQueueFrames = 4;
