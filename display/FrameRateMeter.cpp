/*
 * Counts presentations and divides them by the time elapsed since the window began.
 */
#include "display/FrameRateMeter.h"

void FrameRateMeter::presented(double seconds) {
    if (!started_) {
        started_ = true;
        windowStart_ = seconds;
        return;
    }
    // The first call counts no frame, so 30 further frames over 0.5 seconds give 60.
    ++framesInWindow_;
    const double elapsed = seconds - windowStart_;
    if (!(elapsed > 0.0)) return;
    if (elapsed >= windowSeconds) {
        rate_ = static_cast<double>(framesInWindow_) / elapsed;
        windowStart_ = seconds;
        framesInWindow_ = 0;
        windowComplete_ = true;
    } else if (!windowComplete_) {
        rate_ = static_cast<double>(framesInWindow_) / elapsed;
    }
}
