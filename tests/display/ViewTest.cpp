/*
 * Checks the helpers behind the picture's diagnostic views: the colouring of differences between
 * two frames, the darkened rectangle and the status text. Each is called directly on small pixel
 * arrays or plain numbers, without a window.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/DarkBand.h"
#include "display/DifferenceView.h"
#include "display/StatsLineText.h"

namespace {

TEST(DifferenceView, BlackWhereIdenticalAndEveryDifferenceVisibleAndCounted) {
    EXPECT_EQ(differenceHeat(0), 0u);
    // Brighter for larger differences, never black for one that exists.
    std::uint32_t previousSum = 0;
    for (std::uint32_t d = 1; d <= 255; ++d) {
        const std::uint32_t heat = differenceHeat(d);
        const std::uint32_t sum = (heat >> 16) + ((heat >> 8) & 0xffu) + (heat & 0xffu);
        // Equal sums are allowed for neighbouring differences, but the brightness may not fall as
        // the difference grows.
        EXPECT_GE(sum, previousSum) << d;
        EXPECT_GE(sum, 60u) << d;
        previousSum = sum;
    }
    EXPECT_EQ(differenceHeat(255), 0xffffffu);

    std::vector<std::uint32_t> frame = {0x102030u, 0x102030u, 0x102030u, 0xffffffu};
    const std::vector<std::uint32_t> reference = {0x102030u, 0x112030u, 0x10201fu, 0x000000u};
    // The frame is overwritten with the heat colours and the count of differing pixels is
    // returned. In the third pixel only blue differs, 0x30 - 0x1f = 17.
    EXPECT_EQ(drawDifference(frame.data(), reference.data(), frame.size()), 3u);
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[1], differenceHeat(1));
    EXPECT_EQ(frame[2], differenceHeat(17));  // the largest channel's difference
    EXPECT_EQ(frame[3], differenceHeat(255));
}

TEST(DarkBand, HalvesTheRectangleOnlyAndClipsIt) {
    std::vector<std::uint32_t> pixels(4 * 3, 0xfefefeu);
    // Columns -2 to 1 and rows 1 to 10 are cut to columns 0 to 1 and rows 1 to 2; each channel
    // there goes from 0xfe to 0x7f.
    darkenRectangle(pixels.data(), 4, 3, -2, 1, 4, 10);
    const std::vector<std::uint32_t> expected = {
        0xfefefeu, 0xfefefeu, 0xfefefeu, 0xfefefeu,  //
        0x7f7f7fu, 0x7f7f7fu, 0xfefefeu, 0xfefefeu,  //
        0x7f7f7fu, 0x7f7f7fu, 0xfefefeu, 0xfefefeu,
    };
    EXPECT_EQ(pixels, expected);
}

TEST(StatsLine, ShareRaysAndWhatIsOn) {
    // The share is the first count over the sum of the first two, 100 / 400 = 25%; with both zero
    // it must read 0.0 rather than divide by zero.
    EXPECT_STREQ(statsLineText(100, 300, 12345, {}).data(), "25.0% traced, 12345 rays | picture");
    EXPECT_STREQ(statsLineText(0, 0, 0, {true, true, "difference", 1.5625f}).data(),
                 "0.0% traced, 0 rays | paused trace-all difference x1.56");
    EXPECT_STREQ(statsLineText(1, 0, 7, {false, false, "samples", 0.8f}).data(),
                 "100.0% traced, 7 rays | samples x0.80");
    EXPECT_STREQ(differenceLineText(1, 8).data(), "differing: 12.50% of pixels");
}

}  // namespace
