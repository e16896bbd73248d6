/*
 * Tests loading an image into a texel table and looking colours up in it. Most images encode each
 * pixel's own position in its colour, so an expected texel can be calculated from a column and a
 * row without keeping a copy of the image. A coordinate is multiplied by the scale, truncated
 * toward zero and wrapped to the image size, and the tests follow that path at the edges, below
 * zero and beyond the integer range. Others cover the average colour, images of odd sizes, and
 * what is left after a load fails.
 */
#include "material/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "material/TexelIndex.h"
#include "tests/TgaTestFile.h"

namespace {

// About 1/255. As a float it still takes 255 to exactly 1.0f, which the pure red test relies on.
constexpr float byteToChannel = 0.003921569f;

// Each pixel tells where it stands in the image (row 0 at the top).
std::array<std::uint8_t, 3> positionPixel(std::uint32_t x, std::uint32_t imageRow) {
    // The bytes are in the file's order of blue, green, red, so red tells the column and green the
    // row. In a 128 by 128 image the sum reaches 254, which still fits a byte.
    return {static_cast<std::uint8_t>(x + imageRow), static_cast<std::uint8_t>(imageRow),
            static_cast<std::uint8_t>(x)};
}

// File rows run from the bottom up, so the row is turned round before it is encoded: in an image
// 128 high, file row 0 holds picture row 127.
TgaTestFile positionImage(std::uint16_t width, std::uint16_t height) {
    return TgaTestFile::image(width, height, [height](std::uint32_t x, std::uint32_t fileRow) {
        return positionPixel(x, height - 1 - fileRow);
    });
}

// Takes the bytes back from blue, green, red into r, g, b and scales them with the same single
// multiplication, because the colours are compared exactly. The fourth component of a loaded texel
// is 0.
Color4 expectedTexel(std::uint32_t x, std::uint32_t imageRow) {
    const auto bgr = positionPixel(x, imageRow);
    return {bgr[2] * byteToChannel, bgr[1] * byteToChannel, bgr[0] * byteToChannel, 0.0f};
}

void expectColor(const Color4& actual, const Color4& expected, const std::string& where) {
    EXPECT_EQ(actual.r, expected.r) << where;
    EXPECT_EQ(actual.g, expected.g) << where;
    EXPECT_EQ(actual.b, expected.b) << where;
    EXPECT_EQ(actual.a, expected.a) << where;
}

std::string at(float u, float v) {
    std::ostringstream text;
    text << " at (" << u << ", " << v << ")";
    return text.str();
}

// The material values are all different, so one stored in the wrong place shows up when it is read
// back.
Texture makeTexture(const std::string& path) {
    return Texture(Vector2{0.25f, 0.5f}, path.c_str(), 0.1f, 0.2f, 0.3f, 4.0f, 0.5f, 0.6f, 0.7f);
}

class SquareTexture : public testing::Test {
protected:
    // A side of 128 is a power of two, which the mask lookup needs, and gives rows of 129 entries
    // in the table.
    void SetUp() override { path = positionImage(128, 128).write("square.tga"); }
    std::string path;
};

TEST_F(SquareTexture, LoadSetsSizesAndScales) {
    const Texture texture = makeTexture(path);
    EXPECT_EQ(texture.getWidth(), 128u);
    EXPECT_EQ(texture.getHeight(), 128u);
    // One extra row and one extra column, hence 129 * 129 = 16641 entries for 16384 pixels.
    EXPECT_EQ(texture.getTexelCount(), 129u * 129u);
    EXPECT_EQ(texture.getScaleU(), 128.0f);
    EXPECT_EQ(texture.getScaleV(), 128.0f);
    EXPECT_EQ(texture.getAmbient(), 0.1f);
    EXPECT_EQ(texture.getTransmission(3.0f, 4.0f), 0.7f);
    EXPECT_EQ(texture.getPerturbation(3.0f, 4.0f).y, 0.5f);
}

TEST_F(SquareTexture, SamplesNearestTexelWithWrapAround) {
    Texture texture = makeTexture(path);
    struct Case {
        float u, v;
        std::uint32_t x, y;
    };
    // With the scale from the image, one unit covers it once.
    for (const Case& c : {Case{0.0f, 0.0f, 0, 0}, Case{1.0f, 0.0f, 0, 0}, Case{0.5f, 0.25f, 64, 32},
                          Case{-0.5f / 128, 0.0f, 0, 0}, Case{-1.5f / 128, 0.0f, 127, 0},
                          Case{0.0f, -1.5f / 128, 0, 127}, Case{0.999f, 0.999f, 127, 127},
                          Case{-3.0f, 7.0f, 0, 0}}) {
        // Truncation goes toward zero, so half a texel below zero still gives column 0, while one
        // and a half texels below gives -1, which wraps to 127. Whole units such as -3 and 7 land
        // on the first texel again.
        expectColor(texture.getColor(c.u, c.v), expectedTexel(c.x, c.y), at(c.u, c.v));
    }
    texture.setScale(1.0f, 1.0f);
    // At scale 1 the coordinates count texels: 130.7 becomes 130 and wraps to 130 - 128 = 2.
    expectColor(texture.getColor(130.7f, 5.2f), expectedTexel(2, 5), "(130.7, 5.2) at scale 1");
    expectColor(texture.getColor(-0.5f, -1.5f), expectedTexel(0, 127), "(-0.5, -1.5) at scale 1");
}

// Every nearest-texel answer is the table's own entry, to the bit.
TEST_F(SquareTexture, EveryLookupIsItsTableEntry) {
    Texture texture = makeTexture(path);
    texture.setScale(1.0f, 1.0f);
    for (std::int32_t y = 0; y < 128; ++y) {
        for (std::int32_t x = 0; x < 128; ++x) {
            // Aiming at the middle of a texel keeps rounding away from its borders, so truncation
            // gives back x and y.
            const Color4 sampled =
                texture.getColor(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const Color4 entry = texture.getTexel(y * 129 + x);
            // Comparing bytes is stricter than comparing floats, as it also tells 0 from -0.
            ASSERT_EQ(std::memcmp(&sampled, &entry, sizeof sampled), 0) << x << ", " << y;
        }
    }
}

TEST_F(SquareTexture, TexelLookupIsTheMaskAndIndexRule) {
    Texture texture = makeTexture(path);
    // A fractional and a negative scale make sure that the lookup takes over the scales and their
    // signs. For instance v = -200.3 becomes 150.2, then 150, and wraps to 22.
    texture.setScale(1.5f, -0.75f);
    TexelLookup lookup;
    // Stops here if no lookup is offered, as the object would not have been filled in.
    ASSERT_TRUE(texture.texelLookup(lookup));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float u : {0.0f, -0.0f, 0.4f, -0.6f, 127.9f, 128.0f, -1e9f, 3e9f, nan}) {
        for (float v : {0.0f, 0.7f, -200.3f, 1e20f, nan}) {
            // Truncated, the low seven bits kept, row length 129.
            const std::int32_t x = truncateToInt32(u * 1.5f) & 127;
            // The mask also wraps negative numbers: -1 & 127 is 127. The shared truncation
            // function is used because a plain cast of NaN or of a value beyond the integer range
            // is undefined in C++.
            const std::int32_t y = truncateToInt32(v * -0.75f) & 127;
            const Color4 expected = texture.getTexel(y * 129 + x);
            const Color4 looked = lookup(u, v);
            EXPECT_EQ(std::memcmp(&expected, &looked, sizeof expected), 0) << at(u, v);
            const Color4 sampled = texture.getColor(u, v);
            EXPECT_EQ(std::memcmp(&expected, &sampled, sizeof expected), 0) << at(u, v);
        }
    }
}

TEST(Texture, OnlyPowerOfTwoImagesOfferATexelLookup) {
    TexelLookup lookup;
    // The height of 64 would do, but 96 is not a power of two, and one such side is enough to
    // refuse. Masking with 95 would skip some columns instead of wrapping.
    EXPECT_FALSE(makeTexture(positionImage(96, 64).write("odd-lookup.tga")).texelLookup(lookup));
    EXPECT_FALSE(makeTexture("no-such-file.tga").texelLookup(lookup));
}

TEST_F(SquareTexture, SurvivesCoordinatesBeyondTheIntegerRange) {
    const Texture texture = makeTexture(path);
    for (float u : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), 1e30f}) {
        // Which texel comes back does not matter here, only that the lookup ends inside the table
        // and yields a number.
        const Color4 color = texture.getColor(u, u);
        EXPECT_FALSE(std::isnan(color.r));
    }
}

TEST_F(SquareTexture, ExtraRowAndColumnRepeatTheOppositeEdges) {
    const Texture texture = makeTexture(path);
    const std::int32_t pitch = 129;
    // Index 129 is already the start of row 1, while 128 is the extra entry closing row 0. The
    // extra row begins at 128 * 129, and the last entry repeats the first pixel.
    expectColor(texture.getTexel(pitch), expectedTexel(0, 1), "getTexel(pitch)");
    expectColor(texture.getTexel(128), expectedTexel(0, 0), "getTexel(width)");
    expectColor(texture.getTexel(5 * pitch + 128), expectedTexel(0, 5), "end of row 5");
    expectColor(texture.getTexel(128 * pitch + 7), expectedTexel(7, 0), "extra row, column 7");
    expectColor(texture.getTexel(129 * 129 - 1), expectedTexel(0, 0), "corner");
}

TEST(Texture, AverageColourIsTheMeanOfTheRowMeans) {
    // Pure red everywhere gives exactly 1 in every texel and in the average.
    const TgaTestFile red = TgaTestFile::image(128, 128, [](std::uint32_t, std::uint32_t) {
        return std::array<std::uint8_t, 3>{0, 0, 255};
    });
    const Texture redTexture = makeTexture(red.write("red.tga"));
    expectColor(redTexture.getColor(0.3f, 0.7f), Color4{1.0f, 0.0f, 0.0f, 0.0f}, "red texel");
    EXPECT_EQ(redTexture.getColor().r, 1.0f);
    EXPECT_EQ(redTexture.getColor().g, 0.0f);
    EXPECT_EQ(redTexture.getColor().b, 0.0f);

    // Top row 255, bottom row 0, two columns: the rows average to 1 and 0, so
    // the colour is their mean.
    const TgaTestFile halves = TgaTestFile::image(2, 2, [](std::uint32_t, std::uint32_t fileRow) {
        // File row 1 is the top of a two-row image. Green is 51 in both rows, and 51 / 255 gives
        // the expected 0.2.
        const std::uint8_t level = fileRow == 1 ? 255 : 0;
        return std::array<std::uint8_t, 3>{level, 51, level};
    });
    const Texture halvesTexture = makeTexture(halves.write("halves.tga"));
    EXPECT_FLOAT_EQ(halvesTexture.getColor().r, 0.5f);
    EXPECT_FLOAT_EQ(halvesTexture.getColor().g, 0.2f);
    EXPECT_FLOAT_EQ(halvesTexture.getColor().b, 0.5f);
}

TEST(Texture, OtherSizesWrapWithTheirOwnSize) {
    // The sizes cover sides that are not powers of two, sides that are, and a single pixel to
    // which every coordinate must wrap.
    for (const auto& [w, h] : {std::pair{3, 5}, std::pair{4, 2}, std::pair{1, 1}}) {
        const std::string path = positionImage(w, h).write("odd.tga");
        const Texture texture = makeTexture(path);
        Texture scaled = makeTexture(path);
        scaled.setScale(1.0f, 1.0f);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        for (int x = -2 * w; x < 2 * w; ++x) {
            for (int y = -2 * h; y < 2 * h; ++y) {
                // The remainder of a negative number is negative in C++, so the size is added and
                // the remainder taken again: for x = -4 and w = 3, -1 becomes 2.
                const std::uint32_t wrappedX = static_cast<std::uint32_t>(((x % w) + w) % w);
                const std::uint32_t wrappedY = static_cast<std::uint32_t>(((y % h) + h) % h);
                // Half a texel away from zero truncates back to x and y.
                const float u = static_cast<float>(x) + (x < 0 ? -0.5f : 0.5f);
                // For y = -4 the coordinate is -4.5, which truncates to -4; adding a half instead
                // would give -3.5 and land on -3.
                const float v = static_cast<float>(y) + (y < 0 ? -0.5f : 0.5f);
                expectColor(scaled.getColor(u, v), expectedTexel(wrappedX, wrappedY),
                            size + at(u, v));
            }
        }
        expectColor(texture.getColor(0.0f, 1.0f), expectedTexel(0, 0),
                    size + " one unit wraps once");
    }
}

TEST(Texture, FailedLoadKeepsTheFlatColour) {
    TgaTestFile rle = positionImage(128, 128);
    rle.imageType = 10;
    TgaTestFile truncated = positionImage(128, 128);
    // Removes the three bytes of one pixel, so even a file that is nearly complete must be
    // refused.
    truncated.pixelData.resize(truncated.pixelData.size() - 3);
    const std::string missing = TgaTestFile::folder() + "/missing.tga";

    for (const std::string& path : {missing, rle.write("rle.tga"), truncated.write("short.tga")}) {
        testing::internal::CaptureStderr();
        const Texture texture = makeTexture(path);
        const std::string note = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture.getWidth(), 0u) << path;
        EXPECT_EQ(texture.getTexelCount(), 0u) << path;
        // With no image to take it from, the scale stays at 256 rather than an image size, and
        // lookups give white with a fourth component of 0.
        EXPECT_EQ(texture.getScaleU(), 256.0f) << path;
        expectColor(texture.getColor(0.5f, 0.5f), Color4{1.0f, 1.0f, 1.0f, 0.0f}, path);
        EXPECT_EQ(texture.getColor().r, 1.0f);
        EXPECT_EQ(note.find("kestonia: " + path + ": "), 0u) << note;
        // A single line break means that one failure prints one line, so a missing image does not
        // flood the output.
        EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    }
}

TEST(Texture, FailedReloadLeavesTheImage) {
    Texture texture = makeTexture(positionImage(4, 2).write("first.tga"));
    // Kept from before the reload, to show that the failure does not reset the average colour
    // either.
    const Color4 average = texture.getColor();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(texture.load((TgaTestFile::folder() + "/missing.tga").c_str()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(texture.getWidth(), 4u);
    EXPECT_EQ(texture.getColor().g, average.g);
    // The scales of the first image must survive too: 0.75 * 4 is column 3 and 0.5 * 2 is row 1.
    expectColor(texture.getColor(0.75f, 0.5f), expectedTexel(3, 1), "after failed reload");
}

}  // namespace
