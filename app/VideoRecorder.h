#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/VideoFormat.h"

// Encodes presented frames into a video file on a thread of its own, so that
// the frame loop only copies each frame into a bounded queue (allocated once,
// at the start) and goes on rendering. The video is written under a
// temporary name beside the file and takes the file's name only once it is
// complete: a failed or abandoned recording leaves nothing under that name.
class VideoRecorder {
public:
    // Opens the encoder and the temporary file for frames of `width` x
    // `height` 0x00RRGGBB pixels. Nothing, with the reason in `error`, when
    // either cannot be opened.
    static std::unique_ptr<VideoRecorder> start(const std::filesystem::path& file,
                                                std::uint32_t width, std::uint32_t height,
                                                VideoFrameRate rate, std::string& error);

    // Without finish(), the recording is abandoned and its temporary file removed.
    ~VideoRecorder();

    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Queues a copy of one frame (rows top to bottom, packed), waiting while
    // the queue is full. False once writing the video has failed: then
    // finish() tells why. `place` puts the frame at that frame of the rate
    // (a later one than the next leaves the frame before shown meanwhile);
    // -1: the next.
    bool add(const std::uint32_t* pixels, std::int64_t place = -1);

    // Encodes what is queued, completes the file and gives it its name.
    // False, with the reason in `error`, when the video could not be written;
    // the temporary file is then removed.
    bool finish(std::string& error);

    std::int64_t framesAdded() const { return framesAdded_; }

private:
    // The libraries' objects, the queue and the encoder thread.
    struct State;

    explicit VideoRecorder(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
    std::int64_t framesAdded_ = 0;
};
