/*
 * Checks the two modes of the clock. With fixed settings, time() advances by one step per call and
 * delta() returns the step without advancing; without settings, the clock runs on its own and only
 * its order can be tested.
 */
#include <gtest/gtest.h>

#include "kit/Clock.h"

namespace {

TEST(FixedClock, NthTimeQueryReadsStartPlusNSteps) {
    ptc::Clock clock(ptc::FixedClockSettings{2.5, 0.25});
    EXPECT_DOUBLE_EQ(clock.time(), 2.5);
    EXPECT_DOUBLE_EQ(clock.time(), 2.75);
    EXPECT_DOUBLE_EQ(clock.time(), 3.0);
}

TEST(FixedClock, StaysExactOverLongRuns) {
    // Summing the step would drift; frame n must read exactly start + n * step.
    ptc::Clock clock(ptc::FixedClockSettings{0.0, 0.1});
    double last = 0.0;
    for (int n = 0; n <= 100000; ++n) {
        last = clock.time();
    }
    // The loop asks 100001 times, so the last answer belongs to n = 100000. The comparison is
    // exact, because a tolerance could hide the rounding errors of a running sum.
    EXPECT_EQ(last, 100000 * 0.1);
}

TEST(FixedClock, StartBeginsTheSequenceAgain) {
    ptc::Clock clock(ptc::FixedClockSettings{1.0, 0.5});
    clock.time();
    clock.time();
    clock.start();
    EXPECT_DOUBLE_EQ(clock.time(), 1.0);
    EXPECT_DOUBLE_EQ(clock.time(), 1.5);
}

TEST(FixedClock, DeltaAlwaysReportsTheStepAndLeavesTimeAlone) {
    ptc::Clock clock(ptc::FixedClockSettings{0.0, 0.04});
    EXPECT_DOUBLE_EQ(clock.delta(), 0.04);
    EXPECT_DOUBLE_EQ(clock.delta(), 0.04);
    EXPECT_DOUBLE_EQ(clock.time(), 0.0);
    EXPECT_DOUBLE_EQ(clock.delta(), 0.04);
    EXPECT_DOUBLE_EQ(clock.time(), 0.04);
}

TEST(SteadyClock, TimeAndDeltaNeverGoBack) {
    ptc::Clock clock;
    const double first = clock.time();
    const double second = clock.time();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    EXPECT_GE(clock.delta(), 0.0);
    clock.start();
    EXPECT_GE(clock.time(), 0.0);
}

}  // namespace
