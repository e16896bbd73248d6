#include "app/FramePacer.h"

#include <algorithm>
#include <thread>

#include "kit/Console.h"

FramePacer::FramePacer(double periodSeconds)
    : period_(std::max(periodSeconds, 0.0)) {}

void FramePacer::wait(ptc::Console& console, bool endsOnKey) {
    if (!paces()) return;
    const Steady::time_point now = Steady::now();
    if (!started_) {
        started_ = true;
        next_ = now;
        return;
    }
    next_ += std::chrono::duration_cast<Steady::duration>(period_);
    if (next_ + std::chrono::duration_cast<Steady::duration>(period_) < now) {
        next_ = now;
        return;
    }
    // In short slices, so that the keys are heard during a long wait.
    constexpr std::chrono::milliseconds slice(10);
    constexpr std::chrono::milliseconds longWait(100);
    while (true) {
        const Steady::time_point at = Steady::now();
        if (at >= next_) return;
        if (endsOnKey && console.key()) return;
        if (next_ - at > longWait && console.eventWaiting()) {
            // Answered now; the schedule starts again from this frame.
            next_ = at;
            return;
        }
        std::this_thread::sleep_until(std::min(next_, at + slice));
    }
}
