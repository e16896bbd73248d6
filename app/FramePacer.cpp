#include "app/FramePacer.h"

#include <algorithm>
#include <thread>

#include "kit/Console.h"

FramePacer::FramePacer(double periodSeconds) : period_(std::max(periodSeconds, 0.0)) {}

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
    // Answered now; the schedule starts again from this frame.
    if (waitUntil(next_, console, endsOnKey)) next_ = Steady::now();
}

bool FramePacer::waitUntil(Steady::time_point until, ptc::Console& console, bool endsOnKey) {
    // In short slices, so that the keys are heard during a long wait.
    constexpr std::chrono::milliseconds slice(10);
    constexpr std::chrono::milliseconds longWait(100);
    while (true) {
        const Steady::time_point at = Steady::now();
        if (at >= until) return false;
        // The keys are asked for after the frame anyway.
        if (until - at <= slice) {
            std::this_thread::sleep_until(until);
            return false;
        }
        if (endsOnKey && console.key()) return false;
        if (until - at > longWait && console.eventWaiting()) return true;
        std::this_thread::sleep_until(std::min(until, at + slice));
    }
}
