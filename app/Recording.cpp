#include "app/Recording.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <iostream>
#include <string>

namespace {

// A signal handler can reach nothing but a flag like this one, so it lives
// outside the recording; only one recording runs in a process at a time.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void noteInterrupt(int) { interrupted = 1; }

// Catches the signal unless it was ignored when the program started (as in
// a background job or under nohup), which it keeps. True when caught, with
// what was there before in `previous`.
bool catchUnlessIgnored(int signal, struct sigaction& previous) {
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
    struct sigaction caught {};
    caught.sa_handler = noteInterrupt;
    caught.sa_flags = SA_RESTART;  // the encoder's writes carry on
    sigemptyset(&caught.sa_mask);
    return ::sigaction(signal, &caught, nullptr) == 0;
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
    if (options.headless) {
        interrupted = 0;
        caughtInterrupt_ = catchUnlessIgnored(SIGINT, previousInterrupt_);
        caughtTerminate_ = catchUnlessIgnored(SIGTERM, previousTerminate_);
    }
}

Recording::~Recording() {
    if (caughtInterrupt_) ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    if (caughtTerminate_) ::sigaction(SIGTERM, &previousTerminate_, nullptr);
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
        if (place <= lastPlace_) return interrupted == 0;
        lastPlace_ = place;
    }
    if (!recorder_->add(presentedFrame, place)) return false;
    if (interrupted != 0) return false;  // this frame is in: the video ends with it
    if (progress_) progress_->frameDone(recorder_->framesAdded());
    return true;
}

bool Recording::finish(std::ostream& err) {
    if (progress_) progress_->finish();
    std::string error;
    if (recorder_->finish(error)) return true;
    err << "kestonia: cannot write video '" << options_.record->string() << "': " << error << '\n';
    return false;
}
