/*
 * Checks the choices made for a video recording: the container from the file name, the frame rate
 * from the clock step, the steps that are refused, and the progress line. An absent step stands
 * for the wall clock, and zero for a clock that stands still.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/RecordProgress.h"
#include "app/VideoFormat.h"

TEST(VideoFormat, TheExtensionChoosesTheContainerInAnyCase) {
    EXPECT_EQ(videoContainerFor("clip.mp4"), VideoContainer::Mp4);
    // Just the end of the file name counts; the directory's .webm must not win.
    EXPECT_EQ(videoContainerFor("dir.webm/clip.MP4"), VideoContainer::Mp4);
    EXPECT_EQ(videoContainerFor("/tmp/clip.WebM"), VideoContainer::WebM);
    // A bare "mp4" has no dot, and .mp4 followed by another extension does not count.
    for (const char* name : {"clip.avi", "clip", "mp4", ".mp4.png", "clip.mp4.part", ""}) {
        EXPECT_FALSE(videoContainerFor(name)) << name;
    }
}

TEST(VideoFormat, OneVideoFrameForEachStepOfTheFixedClock) {
    struct Case {
        double step;
        int numerator;
        int denominator;
    };
    // The rate is 1 / step as a reduced fraction: 0.0375 gives 80/3. 1.0 / 30.0 is not exact in
    // binary and must still become 30/1.
    for (const Case& c :
         {Case{0.04, 25, 1}, Case{0.02, 50, 1}, Case{0.03, 100, 3}, Case{1.0 / 30.0, 30, 1},
          Case{0.001, 1000, 1}, Case{10.0, 1, 10}, Case{0.0375, 80, 3}, Case{1.0 / 60.0, 60, 1}}) {
        const VideoFrameRate rate = videoFrameRateFor(c.step);
        EXPECT_EQ(rate.numerator, c.numerator) << c.step;
        EXPECT_EQ(rate.denominator, c.denominator) << c.step;
    }
    // The wall clock and a still clock: 30 a second.
    for (const std::optional<double> step : {std::optional<double>(), std::optional<double>(0.0)}) {
        const VideoFrameRate rate = videoFrameRateFor(step);
        EXPECT_EQ(rate.numerator, 30);
        EXPECT_EQ(rate.denominator, 1);
    }
}

TEST(VideoFormat, ClocksAVideoCannotFollowAreNamed) {
    EXPECT_EQ(videoClockProblem(std::nullopt), "");
    EXPECT_EQ(videoClockProblem(0.0), "");
    EXPECT_EQ(videoClockProblem(minRecordTimeStep), "");
    EXPECT_EQ(videoClockProblem(maxRecordTimeStep), "");
    // These steps lie outside the two accepted limits, and the message has to name the option to
    // change.
    for (const double step : {0.0009, 10.5, 1e20}) {
        EXPECT_NE(videoClockProblem(step).find("--time-step"), std::string::npos) << step;
    }
}

TEST(RecordProgress, SaysHowFarAndHowLongIsLeft) {
    struct Case {
        std::int64_t done;
        std::int64_t total;
        double elapsed;
        const char* expected;
    };
    // The time left is elapsed * (total - done) / done: 4 * 780 / 120 = 26 s, and 3 * 99999 =
    // 299997 s is 83:19:57. With no frame done there is nothing to divide by, so the estimate is
    // left out.
    for (const Case& c : {
             Case{120, 900, 4.0, "recording: frame 120 of 900, 4 s elapsed, about 26 s left"},
             Case{10, 1000, 20.0, "recording: frame 10 of 1000, 20 s elapsed, about 33:00 left"},
             Case{1, 100000, 3.0, "recording: frame 1 of 100000, 3 s elapsed, about 83:19:57 left"},
             Case{900, 900, 61.0, "recording: frame 900 of 900, 1:01 elapsed, about 0 s left"},
             Case{0, 900, 2.5, "recording: frame 0 of 900, 3 s elapsed"},
         }) {
        char text[160];
        formatRecordProgress(text, sizeof text, c.done, c.total, c.elapsed);
        EXPECT_STREQ(text, c.expected);
    }
}
