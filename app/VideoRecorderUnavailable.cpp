#include "app/VideoRecorder.h"

// The browser build has no video encoder and no files to keep; the page
// offers none of the recording's options.
struct VideoRecorder::State {};

std::unique_ptr<VideoRecorder> VideoRecorder::start(const std::filesystem::path&, std::uint32_t,
                                                    std::uint32_t, VideoFrameRate,
                                                    std::string& error) {
    error = "video recording is not part of the browser build";
    return nullptr;
}

VideoRecorder::VideoRecorder(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoRecorder::~VideoRecorder() = default;

bool VideoRecorder::add(const std::uint32_t*, std::int64_t) { return false; }

bool VideoRecorder::finish(std::string& error) {
    error = "video recording is not part of the browser build";
    return false;
}
