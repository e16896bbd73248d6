/*
 * Reads time either from the steady clock or, given fixed settings, from a count of calls, so that
 * a fixed run repeats exactly.
 */
#include "kit/Clock.h"

namespace ptc {

Clock::Clock(std::optional<FixedClockSettings> fixed) : fixed_(fixed) { start(); }

void Clock::start() {
    timeQueries_ = 0;
    started_ = Steady::now();
    lastDelta_ = started_;
}

double Clock::time() {
    if (fixed_) {
        // Multiplying instead of accumulating keeps frame n exact for any n.
        return fixed_->start + static_cast<double>(timeQueries_++) * fixed_->step;
    }
    return std::chrono::duration<double>(Steady::now() - started_).count();
}

double Clock::delta() {
    if (fixed_) {
        return fixed_->step;
    }
    const Steady::time_point now = Steady::now();
    const double seconds = std::chrono::duration<double>(now - lastDelta_).count();
    // Reuses the reading taken above, so successive deltas join without a gap.
    lastDelta_ = now;
    return seconds;
}

}  // namespace ptc
