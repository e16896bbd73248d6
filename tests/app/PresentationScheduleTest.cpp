#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/PresentationSchedule.h"

namespace {

// Completion times `first`, then alternately `short` and `long` apart (ms).
std::vector<double> completions(int count, double shortGap, double longGap) {
    std::vector<double> times;
    double t = 1.0;
    for (int i = 0; i < count; ++i) {
        times.push_back(t);
        t += (i % 2 == 0 ? shortGap : longGap) * 0.001;
    }
    return times;
}

struct Shown {
    std::vector<double> at;
    double minimumInterval = 1e9;
    double maximumInterval = 0.0;
    double maximumLag = 0.0;
};

// The presentations of frames finished at `finished`, and their spacing
// after the first `settle` frames.
Shown schedule(const std::vector<double>& finished, std::size_t settle) {
    PresentationSchedule schedule;
    Shown shown;
    for (std::size_t i = 0; i < finished.size(); ++i) {
        const double at = schedule.presentAt(finished[i]);
        EXPECT_GE(at, finished[i]) << "frame " << i << " shown before it was finished";
        if (i >= settle) {
            const double interval = at - shown.at.back();
            shown.minimumInterval = std::min(shown.minimumInterval, interval);
            shown.maximumInterval = std::max(shown.maximumInterval, interval);
            shown.maximumLag = std::max(shown.maximumLag, at - finished[i]);
        }
        shown.at.push_back(at);
    }
    return shown;
}

// Frames finished in pairs (0.1 ms and 1.9 ms apart) are shown about 1 ms
// apart, none held more than 0.8 of an interval.
TEST(PresentationSchedule, FramesFinishedInPairsAreShownEvenly) {
    const Shown shown = schedule(completions(400, 0.1, 1.9), 100);
    EXPECT_GT(shown.minimumInterval, 0.0008);
    EXPECT_LT(shown.maximumInterval, 0.0012);
    EXPECT_LE(shown.maximumLag, 0.0008 + 1e-6);
}

// Evenly finished frames are shown almost as they finish.
TEST(PresentationSchedule, EvenlyFinishedFramesAreHardlyHeld) {
    const Shown shown = schedule(completions(400, 2.0, 2.0), 100);
    EXPECT_LT(shown.maximumLag, 0.0002);
    EXPECT_NEAR(shown.minimumInterval, 0.002, 0.0001);
    EXPECT_NEAR(shown.maximumInterval, 0.002, 0.0001);
}

// When the frames come half as fast, the presentations follow within a few
// dozen frames, and are never held longer than allowed meanwhile.
TEST(PresentationSchedule, FollowsAChangeOfPace) {
    std::vector<double> finished = completions(200, 0.1, 1.9);
    for (int i = 0; i < 300; ++i)
        finished.push_back(finished.back() + (i % 2 == 0 ? 0.0002 : 0.0038));
    PresentationSchedule pacing;
    std::vector<double> at;
    for (std::size_t i = 0; i < finished.size(); ++i) {
        at.push_back(pacing.presentAt(finished[i]));
        EXPECT_LE(at.back() - finished[i], 0.8 * pacing.interval() + 1e-9) << "frame " << i;
    }
    EXPECT_NEAR(pacing.interval(), 0.002, 0.0001);
    for (std::size_t i = 300; i < at.size(); ++i) {
        EXPECT_NEAR(at[i] - at[i - 1], 0.002, 0.0004) << "frame " << i;
    }
}

// A main thread whose own work fills most of an interval sets the pace
// itself: its frames are not held, even when they finish in pairs.
TEST(PresentationSchedule, NoWaitWhereTheMainThreadHasNothingToSpare) {
    PresentationSchedule pacing;
    const std::vector<double> finished = completions(200, 0.1, 1.9);
    double held = 0.0;
    for (std::size_t i = 0; i < finished.size(); ++i) {
        held = std::max(held, pacing.presentAt(finished[i]) - finished[i]);
        pacing.shown(0.00098);
    }
    EXPECT_LT(held, 0.00005);
}

// A long gap (a hidden window, a stalled host) starts the schedule again:
// the frame after it is shown at once, not a smoothed interval after the
// one before.
TEST(PresentationSchedule, ALongGapStartsAgain) {
    PresentationSchedule pacing;
    double t = 1.0;
    for (int i = 0; i < 50; ++i, t += 0.001) pacing.presentAt(t);
    t += 1.0;
    EXPECT_EQ(pacing.presentAt(t), t);
    EXPECT_EQ(pacing.interval(), 0.0);
    EXPECT_EQ(pacing.presentAt(t + 0.001), t + 0.001);
}

}  // namespace
