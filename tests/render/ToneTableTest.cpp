/*
 * Checks how a float colour channel becomes an 8-bit level by way of a table. build fills the
 * table from an exposure and a gamma, indexOf turns a channel into an index, and lookup, pixel and
 * pixels read the level there, so build comes before those three. The tests go from single entries
 * to packed pixels and end with the table that a Renderer holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/frame/Renderer.h"

namespace {

TEST(ToneTable, KnownEntries) {
    struct Case {
        float exposure;
        float gamma;
        std::uint32_t index;
        int expected;
    };
    // The levels fit 255 * (1 - exp(-exposure * index / 255)) ^ (1 / gamma), cut to an integer and
    // not rounded: exposure 3, gamma 1 and index 25 give 64.98, hence 64. Gamma 2 takes the square
    // root of 0.950 at index 255, which lifts 242 to 248.
    const Case cases[] = {
        {3, 1, 0, 0},       {3, 1, 25, 64},   {3, 1, 51, 115},  {3, 1, 128, 198}, {3, 1, 255, 242},
        {3, 1, 65535, 255}, {3, 2, 255, 248}, {1, 1, 255, 161}, {0.5f, 3, 0, 0},
    };
    for (const Case& c : cases) {
        ToneTable table;
        table.build(c.exposure, c.gamma);
        EXPECT_EQ(table[c.index], c.expected) << c.exposure << " " << c.gamma << " " << c.index;
    }
}

// A channel is scaled by 255, so 0.999 gives 254.7 and lands on 254, while 300 would give 76500
// and is held at the last entry. NaN needs a defined index of its own, because converting it
// straight to an integer is undefined.
TEST(ToneTable, IndexIsTruncatedAndHeldInsideTheTable) {
    EXPECT_EQ(ToneTable::indexOf(1.0f), 255u);
    EXPECT_EQ(ToneTable::indexOf(0.999f), 254u);
    EXPECT_EQ(ToneTable::indexOf(-0.5f), 0u);
    EXPECT_EQ(ToneTable::indexOf(300.0f), 65535u);
    EXPECT_EQ(ToneTable::indexOf(std::numeric_limits<float>::infinity()), 65535u);
    EXPECT_EQ(ToneTable::indexOf(std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(ToneTable, PixelPacksTheThreeLookups) {
    ToneTable table;
    table.build(3.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 257 * 255 is exactly 65535, the last index, so it meets the upper limit without passing it.
    // The alpha of 9 below must leave no trace in the packed value.
    const float values[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.999f, -3.0f, 257.0f, 1e9f, nan, inf, -inf};
    for (float r : values) {
        for (float g : values) {
            const Color4 c{r, g, 0.25f, 9.0f};
            const std::uint32_t expected = std::uint32_t{table.lookup(r)} << 16 |
                                           std::uint32_t{table.lookup(g)} << 8 |
                                           table.lookup(0.25f);
            EXPECT_EQ(table.pixel(c), expected) << r << " " << g;
        }
    }
}

TEST(ToneTable, FourPixelsAtOnceAreFourSinglePixels) {
    ToneTable table;
    table.build(3.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, 1.0f, 0.37f, -2.0f, 300.0f, nan, 0.999f, 1e20f};
    for (float first : values) {
        const Color4 colors[4] = {{first, 0.5f, 0.25f, 7.0f},
                                  {0.1f, first, 1.5f, nan},
                                  {2.0f, 0.01f, first, 0.0f},
                                  {first, first, first, first}};
        std::uint32_t out[4];
        table.pixels(colors, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], table.pixel(colors[i])) << first << " " << i;
    }
}

// No finite curve exists for these; each gives one defined level everywhere:
// a zero gamma and a non-positive exposure black (the NaN and -inf of the
// formula), a negative gamma white (1 / y saturates).
TEST(ToneTable, NonPositiveSettingsGiveOneDefinedLevel) {
    struct Case {
        float exposure, gamma;
        std::uint8_t level;
    };
    for (const Case c :
         {Case{3.0f, 0.0f, 0}, Case{3.0f, -1.0f, 255}, Case{0.0f, 1.0f, 0}, Case{-1.0f, 1.0f, 0}}) {
        ToneTable table;
        table.build(c.exposure, c.gamma);
        std::uint32_t others = 0;
        for (std::uint32_t i = 0; i < ToneTable::size; ++i) others += table[i] != c.level;
        EXPECT_EQ(others, 0u) << "exposure " << c.exposure << ", gamma " << c.gamma;
    }
}

TEST(ToneTable, TheRendererBuildsItWithThePicturesGamma) {
    Renderer plain(64, 48, 1.0f);
    plain.setExposure(3.0f);
    EXPECT_EQ(plain.toneTable[255], 242);
    Renderer brighter(64, 48, 2.0f);
    brighter.setExposure(3.0f);
    EXPECT_EQ(brighter.toneTable[255], 248);
}

}  // namespace
