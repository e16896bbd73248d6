#include "app/PresentationSchedule.h"

#include <algorithm>

namespace {

// The weight of each new completion interval in the smoothed one: about the
// last eight frames count.
constexpr double smoothing = 1.0 / 8.0;
// How much of the least recent delay, beyond a small margin, each
// presentation is moved earlier by (in intervals: the margin, and how fast
// the least delay forgets a short one).
constexpr double pull = 0.2;
constexpr double margin = 0.05;
constexpr double leastLagRise = 1.0 / 16.0;
// The share of the interval left over by the main thread's own work that a
// frame may wait: a wait that took all of it would slow the next frame.
constexpr double spareShare = 0.8;
// A gap this many intervals long (a hidden window, a stall of the host)
// starts the schedule again instead of being averaged in.
constexpr double restartGap = 8.0;

}  // namespace

double PresentationSchedule::presentAt(double finishedAt) {
    if (finishedCount_ == 2) {
        // Over two frames, so that a pair's short and long intervals cancel.
        const double sample = (finishedAt - finished_[0]) / 2.0;
        if (interval_ > 0.0 && sample > restartGap * interval_) {
            finishedCount_ = 0;
            interval_ = 0.0;
        } else {
            interval_ = interval_ > 0.0 ? interval_ + smoothing * (sample - interval_) : sample;
        }
    }
    if (finishedCount_ == 2) {
        finished_[0] = finished_[1];
        finished_[1] = finishedAt;
    } else {
        finished_[finishedCount_++] = finishedAt;
    }
    if (!(interval_ > 0.0)) {
        lastTarget_ = finishedAt;
        leastLag_ = 0.0;
        return finishedAt;
    }
    double target = lastTarget_ + interval_ - pull * (leastLag_ - margin * interval_);
    const double spare = std::max(0.0, spareShare * (interval_ - busy_));
    target = std::clamp(target, finishedAt, finishedAt + spare);
    const double lag = target - finishedAt;
    leastLag_ = std::min(lag, leastLag_ + leastLagRise * interval_);
    lastTarget_ = target;
    return target;
}

void PresentationSchedule::shown(double busySeconds) {
    busy_ = busy_ > 0.0 ? busy_ + smoothing * (busySeconds - busy_) : busySeconds;
}
