/*
 * Checks the one-line texts that report a run's frame times, render times, presentation intervals
 * and ray counts, and the statistics behind them. Times go into a FrameTimes in seconds and come
 * out of the formatters in milliseconds, and whole strings are compared, so wording, rounding and
 * unit change are fixed together. The last test asks FrameTimes itself, over a run long enough to
 * leave its exact storage.
 */
#include <gtest/gtest.h>

#include "app/RunSummary.h"
#include "render/sample/RayCounters.h"

namespace {

FrameTimes timesOf(std::initializer_list<double> seconds) {
    FrameTimes times;
    for (double s : seconds) times.add(s);
    return times;
}

TEST(RunSummary, ShowsCountTotalRateAndFrameTimes) {
    // The rate is the count over the second argument, 5 / 0.0453 = 110.38. In order the times are
    // 7.9, 8.0, 8.3, 9.0 and 12.1 ms, so the median is the third.
    EXPECT_EQ(formatRunSummary(timesOf({0.0121, 0.0079, 0.0083, 0.0090, 0.0080}), 0.0453),
              "5 frames in 0.05 s: 110.4 fps (frame time median 8.30 ms, min 7.90, max 12.10)");
}

TEST(RunSummary, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
    // In order the middle two are 2 and 3 ms, which gives 2.50.
    EXPECT_EQ(formatRunSummary(timesOf({0.004, 0.001, 0.003, 0.002}), 0.01),
              "4 frames in 0.01 s: 400.0 fps (frame time median 2.50 ms, min 1.00, max 4.00)");
}

TEST(RunSummary, ExtraTextFollowsTheLine) {
    EXPECT_EQ(formatRunSummary(timesOf({0.5}), 0.5, "[rays 12345]"),
              "1 frame in 0.50 s: 2.0 fps (frame time median 500.00 ms, min 500.00, max 500.00) "
              "[rays 12345]");
}

TEST(RunSummary, NoFramesAndNoTimeStayWellDefined) {
    // Without frames the line stops after the time. With one frame in no time the rate would be a
    // division by zero, and 0.0 is expected instead.
    EXPECT_EQ(formatRunSummary(timesOf({}), 0.0), "0 frames in 0.00 s");
    EXPECT_EQ(formatRunSummary(timesOf({0.0}), 0.0),
              "1 frame in 0.00 s: 0.0 fps (frame time median 0.00 ms, min 0.00, max 0.00)");
}

TEST(RunSummary, RenderTimesInMilliseconds) {
    EXPECT_EQ(formatRenderTimes(timesOf({0.0061, 0.0051, 0.0092})),
              "[render median 6.10 ms, min 5.10, max 9.20]");
}

TEST(RunSummary, RayStatisticsArePerFrameAverages) {
    RayCounters total;
    total.tracedPoints = 300;
    total.interpolatedPoints = 3000;
    total.cameraRays = 300;
    // 901 / 3 is 300.33, shown as the whole number 300.
    total.shadowRays = 901;
    total.reflectedRays = 30;
    total.refractedRays = 3;
    EXPECT_EQ(formatRayStatistics(total, 3),
              "[per frame: 100 traced, 1000 interpolated; rays: 100 camera, 300 shadow, "
              "10 reflected, 1 refracted]");
    // A frame count of zero must give zeros, not a division by zero.
    EXPECT_EQ(formatRayStatistics(RayCounters{}, 0),
              "[per frame: 0 traced, 0 interpolated; rays: 0 camera, 0 shadow, 0 reflected, "
              "0 refracted]");
}

// Ranks round(q * (count - 1)) of the times in order: 21 times 1 .. 21 ms
// give 2, 11 and 20 ms; one frame and none stay defined.
TEST(RunSummary, PresentIntervalsArePercentiles) {
    FrameTimes times;
    // Added in falling order, so the ranks hold only if the times are sorted first.
    for (int i = 21; i >= 1; --i) times.add(i * 0.001);
    EXPECT_EQ(formatIntervals("present", times),
              "[present interval p5 2.00 ms, p50 11.00, p95 20.00]");
    EXPECT_EQ(formatIntervals("finish", timesOf({0.004})),
              "[finish interval p5 4.00 ms, p50 4.00, p95 4.00]");
    EXPECT_EQ(formatIntervals("present", FrameTimes()),
              "[present interval p5 0.00 ms, p50 0.00, p95 0.00]");
}

// Past the exact frames the median comes from the histogram, a thousandth
// close; the extremes stay exact.
TEST(FrameTimes, LongRunsKeepAnAccurateMedianInFixedMemory) {
    FrameTimes times;
    // Values from 1.00 to 10.99 ms, 200 times each. The middle ranks 99999 and 100000 fall on
    // steps 499 and 500, hence 499.5 in the expected median.
    for (int i = 0; i < 200000; ++i) times.add(0.001 + 0.00001 * (i % 1000));
    EXPECT_EQ(times.count(), 200000u);
    EXPECT_NEAR(times.median(), 0.001 + 0.00001 * 499.5, 0.00601 * 0.001);
    // Rank 0.95 * 199999 rounds to 189999, and 189999 / 200 gives step 949.
    EXPECT_NEAR(times.quantile(0.95), 0.001 + 0.00001 * 949, 0.0106 * 0.001);
    EXPECT_NEAR(times.quantile(0.05), 0.001 + 0.00001 * 50, 0.0016 * 0.001);
    EXPECT_EQ(times.minimum(), 0.001);
    EXPECT_NEAR(times.maximum(), 0.001 + 0.00999, 1e-12);
    // Values far outside the earlier ones, one of them negative, must still reach the extremes
    // unchanged.
    times.add(1e9);
    times.add(-1.0);
    EXPECT_EQ(times.maximum(), 1e9);
    EXPECT_EQ(times.minimum(), -1.0);
}

}  // namespace
