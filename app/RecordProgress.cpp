/*
 * Turns a frame count and the elapsed time into a one-line estimate and keeps that line current on
 * a terminal. frameDone() takes the time and drops calls that come too early,
 * formatRecordProgress() builds the text in a stack buffer, and finish() wipes what was drawn.
 * Both durations in the line go through formatDuration().
 */
#include "app/RecordProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

// Seconds as a person reads them: "42 s", "3:07", "1:02:09".
void formatDuration(char* text, std::size_t size, double seconds) {
    // Rounded before the form is chosen, so 59.6 gives "1:00" and not "60 s". 3729 gives 1 hour,
    // 62 % 60 = 2 minutes and 9 seconds: "1:02:09".
    const long long whole = std::llround(std::max(0.0, seconds));
    if (whole < 60) {
        std::snprintf(text, size, "%lld s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, size, "%lld:%02lld", whole / 60, whole % 60);
    } else {
        std::snprintf(text, size, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    }
}

}  // namespace

void formatRecordProgress(char* text, std::size_t size, std::int64_t framesDone,
                          std::int64_t totalFrames, double elapsedSeconds) {
    char elapsed[32];
    formatDuration(elapsed, sizeof elapsed, elapsedSeconds);
    // Without a finished frame there is no pace, and the division below would be by zero.
    if (framesDone <= 0) {
        std::snprintf(text, size, "recording: frame 0 of %lld, %s elapsed",
                      static_cast<long long>(totalFrames), elapsed);
        return;
    }
    char left[32];
    // 120 of 900 frames in 4 s make 1/30 s each, so the other 780 need about 26 s.
    const double perFrame = elapsedSeconds / static_cast<double>(framesDone);
    formatDuration(
        left, sizeof left,
        perFrame * static_cast<double>(std::max<std::int64_t>(0, totalFrames - framesDone)));
    std::snprintf(text, size, "recording: frame %lld of %lld, %s elapsed, about %s left",
                  static_cast<long long>(framesDone), static_cast<long long>(totalFrames), elapsed,
                  left);
}

RecordProgress::RecordProgress(std::ostream& terminal, std::int64_t totalFrames)
    : terminal_(terminal),
      totalFrames_(totalFrames),
      started_(std::chrono::steady_clock::now()),
      lastDrawn_(started_) {}

void RecordProgress::frameDone(std::int64_t framesDone) {
    const auto now = std::chrono::steady_clock::now();
    if (now - started_ < quietTime || now - lastDrawn_ < redrawInterval) return;
    lastDrawn_ = now;
    char text[160];
    formatRecordProgress(text, sizeof text, framesDone, totalFrames_,
                         std::chrono::duration<double>(now - started_).count());
    // Back to the start of the line, the new text, the rest of the old one erased.
    terminal_ << '\r' << text << "\033[K" << std::flush;
    shown_ = true;
}

void RecordProgress::finish() {
    // Writes nothing if no line was ever drawn, so short runs leave the terminal untouched.
    if (shown_) terminal_ << "\r\033[K" << std::flush;
    shown_ = false;
}
