#include <gtest/gtest.h>

#include "app/RunSummary.h"

namespace {

TEST(RunSummary, ShowsCountTotalRateAndFrameTimes) {
    const std::vector<double> frames = {0.0121, 0.0079, 0.0083, 0.0090, 0.0080};
    EXPECT_EQ(formatRunSummary(frames, 0.0453),
              "5 frames in 0.05 s: 110.4 fps (frame time median 8.3 ms, min 7.9, max 12.1)");
}

TEST(RunSummary, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
    EXPECT_EQ(formatRunSummary({0.004, 0.001, 0.003, 0.002}, 0.01),
              "4 frames in 0.01 s: 400.0 fps (frame time median 2.5 ms, min 1.0, max 4.0)");
}

TEST(RunSummary, ExtraTextFollowsTheLine) {
    EXPECT_EQ(formatRunSummary({0.5}, 0.5, "[rays 12345]"),
              "1 frames in 0.50 s: 2.0 fps (frame time median 500.0 ms, min 500.0, max 500.0) "
              "[rays 12345]");
}

TEST(RunSummary, NoFramesAndNoTimeStayWellDefined) {
    EXPECT_EQ(formatRunSummary({}, 0.0), "0 frames in 0.00 s");
    EXPECT_EQ(formatRunSummary({0.0}, 0.0),
              "1 frames in 0.00 s: 0.0 fps (frame time median 0.0 ms, min 0.0, max 0.0)");
}

}  // namespace
