#include "app/Recording.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The recording under way, for a run that ends through exit() without
// unwinding its frame loop: Xlib ends the process so when the display goes
// away. Its frames so far are whole, so the hook completes the video with
// them. An atexit hook can reach nothing else.
Recording* underWay = nullptr;

void completeUnderWay() {
    if (underWay == nullptr) return;
    Recording* recording = underWay;
    underWay = nullptr;
    recording->finishOnExit();
}

}  // namespace

Recording::Recording(const Options& options, std::unique_ptr<VideoRecorder> recorder,
                     std::ostream& err)
    : options_(options),
      recorder_(std::move(recorder)),
      placedByWallClock_(!options.timeStep),
      rate_(videoFrameRateFor(options.timeStep)) {
    // A window shows its own progress; a redirected stderr keeps a clean log.
    const std::optional<std::int64_t> limit = frameLimit(options);
    if (options.headless && limit && &err == &std::cerr && ::isatty(STDERR_FILENO) == 1) {
        progress_.emplace(err, *limit);
    }
    static const bool hooked = std::atexit(completeUnderWay) == 0;
    if (hooked) underWay = this;
}

Recording::~Recording() {
    if (underWay == this) underWay = nullptr;
}

void Recording::finishOnExit() {
    std::cerr << "kestonia: the run is being ended from outside (its display went away?); "
                 "completing the video '"
              << options_.record->string() << "' with its " << recorder_->framesAdded()
              << " frames\n";
    finish(std::cerr);
}

std::unique_ptr<Recording> Recording::start(const Options& options, std::uint32_t width,
                                            std::uint32_t height, std::ostream& err) {
    std::string error;
    std::unique_ptr<VideoRecorder> recorder = VideoRecorder::start(
        *options.record, width, height, videoFrameRateFor(options.timeStep), error);
    if (!recorder) {
        err << "kestonia: cannot record '" << options.record->string() << "': " << error << '\n';
        return nullptr;
    }
    return std::unique_ptr<Recording>(new Recording(options, std::move(recorder), err));
}

bool Recording::add(const std::uint32_t* presentedFrame, double wallSeconds) {
    std::int64_t place = -1;
    if (placedByWallClock_) {
        if (!firstSeconds_) firstSeconds_ = wallSeconds;
        const double frames = (wallSeconds - *firstSeconds_) * rate_.numerator / rate_.denominator;
        place = static_cast<std::int64_t>(std::floor(frames + 0.5));
        if (place <= lastPlace_) return true;
        lastPlace_ = place;
    }
    if (!recorder_->add(presentedFrame, place)) return false;
    if (progress_) progress_->frameDone(recorder_->framesAdded());
    return true;
}

bool Recording::finish(std::ostream& err) {
    if (underWay == this) underWay = nullptr;
    if (progress_) progress_->finish();
    std::string error;
    if (recorder_->finish(error)) return true;
    err << "kestonia: cannot write video '" << options_.record->string() << "': " << error << '\n';
    return false;
}
