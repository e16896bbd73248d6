#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>

#include "app/Options.h"
#include "app/RecordProgress.h"
#include "app/VideoRecorder.h"

// A --record run as the frame loop meets it: every presented frame goes into
// the video, and a headless run on a terminal shows how far it has come.
// The run's Interruption ends it on a signal, with a complete video of the
// frames so far.
class Recording {
public:
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Nothing, with one line on `err`, when the video cannot be started.
    static std::unique_ptr<Recording> start(const Options& options, std::uint32_t width,
                                            std::uint32_t height, std::ostream& err);

    // False when the run should end: the video can no longer be written.
    // `wallSeconds`: when it was presented, on a steady clock. On the wall
    // clock the frames are placed by it at the video's constant rate, so the
    // video keeps real time (a frame within the same video frame as the one
    // before is left out; a slow one is shown longer).
    bool add(const std::uint32_t* presentedFrame, double wallSeconds);

    // Completes the video under its name; false, with one line on `err`, when
    // it could not be written (nothing is then left under that name).
    bool finish(std::ostream& err);

    // finish() for a process that is ending without returning to the frame
    // loop, with a line saying so.
    void finishOnExit();

private:
    Recording(const Options& options, std::unique_ptr<VideoRecorder> recorder, std::ostream& err);

    const Options& options_;
    std::unique_ptr<VideoRecorder> recorder_;
    std::optional<RecordProgress> progress_;
    bool placedByWallClock_;
    VideoFrameRate rate_;
    std::optional<double> firstSeconds_;
    std::int64_t lastPlace_ = -1;
};
