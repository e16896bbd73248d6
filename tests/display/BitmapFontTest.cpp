/*
 * Checks how a TGA strip of 256 glyphs side by side becomes a font stored glyph after glyph.
 * fontStrip builds the picture, write saves it and gives the name, and the constructor or load
 * reads it. In memory glyph g starts at g * glyphSize, top row first, while the file starts with
 * the bottom row. A refused file leaves a loaded font unchanged and a new one empty.
 */
#include <gtest/gtest.h>

#include "display/BitmapFont.h"
#include "tests/TgaTestFile.h"

namespace {

// A font strip of 256 glyphs; every pixel encodes its glyph, its glyph row
// (counted from the top) and its column, so the test can see where it went.
TgaTestFile fontStrip(std::uint16_t glyphWidth, std::uint16_t glyphHeight) {
    TgaTestFile file;
    // The strip's width must fit 16 bits, so glyphWidth has to stay below 256.
    file.width = static_cast<std::uint16_t>(glyphWidth * 256);
    file.height = glyphHeight;
    for (std::uint32_t k = 0; k < glyphHeight; ++k) {
        const std::uint32_t row = glyphHeight - 1 - k;  // the file starts at the bottom
        for (std::uint32_t g = 0; g < 256; ++g) {
            for (std::uint32_t x = 0; x < glyphWidth; ++x) {
                // Glyph, row and column get a byte each, so they cannot mix while all stay below
                // 256.
                appendPixel(file.pixelData, (g << 16) | (row << 8) | x);
            }
        }
    }
    return file;
}

std::string path(const std::string& name) {
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

TEST(BitmapFont, A2560By18StripGives10By18Glyphs) {
    const BitmapFont font(fontStrip(10, 18).write("display-font-10x18.tga"));
    EXPECT_EQ(font.glyphWidth, 10u);
    EXPECT_EQ(font.glyphHeight, 18u);
    EXPECT_EQ(font.glyphSize, 180u);
    ASSERT_EQ(font.pixels.size(), 256u * 180u);
    EXPECT_EQ(font.glyph('A'), font.pixels.data() + 65 * 180);
    // Glyph 65 is stored top row first, glyphWidth words per row.
    EXPECT_EQ(font.pixels[65 * 180], (65u << 16) | (0u << 8) | 0u);
    EXPECT_EQ(font.pixels[65 * 180 + 3 * 10 + 7], (65u << 16) | (3u << 8) | 7u);
    // The last word of the last glyph: 179 = 17 * 10 + 9, row 17 and column 9.
    EXPECT_EQ(font.pixels[255 * 180 + 179], (255u << 16) | (17u << 8) | 9u);
}

TEST(BitmapFont, AnEnlargedGlyphIsEachPixelAsASquareBlock) {
    BitmapFont font(fontStrip(3, 2).write("display-font-enlarged.tga"));
    font.enlarge(3);
    EXPECT_EQ(font.glyphWidth, 9u);
    EXPECT_EQ(font.glyphHeight, 6u);
    EXPECT_EQ(font.glyphSize, 54u);
    ASSERT_EQ(font.pixels.size(), 256u * 54u);
    for (std::uint32_t g : {0u, 65u, 255u}) {
        const std::uint32_t* glyph = font.glyph(static_cast<unsigned char>(g));
        for (std::uint32_t y = 0; y < 6; ++y) {
            for (std::uint32_t x = 0; x < 9; ++x) {
                // Dividing by the factor leads back to the source pixel: x = 7, y = 4 shows column
                // 2 of row 1.
                EXPECT_EQ(glyph[y * 9 + x], (g << 16) | ((y / 3) << 8) | (x / 3))
                    << "glyph " << g << " at " << x << "," << y;
            }
        }
    }
    // A factor of 1 must change nothing, not even after an earlier enlargement.
    font.enlarge(1);
    EXPECT_EQ(font.glyphWidth, 9u);
}

TEST(BitmapFont, TheFirstFileRowIsEveryGlyphsBottomRow) {
    TgaTestFile file = fontStrip(2, 3);
    // Mark the first row in the file.
    for (std::size_t i = 0; i < 256 * 2; ++i) {
        // Pixels take three bytes with blue first, so this sets the blue byte, which otherwise
        // holds column 0 or 1.
        file.pixelData[3 * i] = 0xee;
    }
    const BitmapFont font(file.write("display-font-bottom.tga"));
    for (std::uint32_t g = 0; g < 256; ++g) {
        const std::uint32_t* glyph = font.glyph(static_cast<unsigned char>(g));
        // Index 2 * 2 is row 2, column 0 of a glyph two words wide.
        EXPECT_EQ(glyph[2 * 2] & 0xffu, 0xeeu) << "glyph " << g;  // bottom row
        EXPECT_NE(glyph[0] & 0xffu, 0xeeu) << "glyph " << g;      // top row
    }
}

TEST(BitmapFont, AnImageNarrowerThan256LoadsWithZeroWidthGlyphs) {
    TgaTestFile file;
    file.width = 100;
    file.height = 4;
    file.pixelData.assign(100 * 4 * 3, 0xff);
    BitmapFont font(file.write("display-font-narrow.tga"));
    EXPECT_TRUE(font.load(file.write("display-font-narrow.tga")));
    // 100 / 256 is 0 in whole numbers. The load still succeeds and keeps the height, but there are
    // no pixels to draw.
    EXPECT_EQ(font.glyphWidth, 0u);
    EXPECT_EQ(font.glyphHeight, 4u);
    EXPECT_EQ(font.glyphSize, 0u);
    EXPECT_TRUE(font.pixels.empty());
}

TEST(BitmapFont, RefusedFilesLeaveTheFontAsItWas) {
    TgaTestFile uneven = fontStrip(2, 2);
    uneven.width = 2 * 256 + 1;  // rows would fall out of step with the glyphs
    // The data grows with the width, from 3072 to 3078 bytes, so that the width alone is the
    // reason to refuse the file.
    uneven.pixelData.resize(std::size_t{uneven.width} * 2 * 3, 0);
    TgaTestFile rle = fontStrip(2, 2);
    // Type 10 is run-length encoded true colour in the TGA format. Only the header changes here;
    // the pixel bytes stay as they were.
    rle.imageType = 10;
    TgaTestFile deep = fontStrip(2, 2);
    deep.pixelDepth = 32;
    const std::string refused[] = {
        uneven.write("display-font-uneven.tga"), rle.write("display-font-rle.tga"),
        deep.write("display-font-32.tga"), path("display-no-such-font.tga"), ""};
    for (const std::string& name : refused) {
        // GoogleTest allows one capture of stderr at a time, so it has to be ended before the next
        // name starts another.
        testing::internal::CaptureStderr();
        const BitmapFont empty(name);
        EXPECT_EQ(empty.glyphWidth, 0u) << name;
        EXPECT_EQ(empty.glyphHeight, 0u) << name;
        EXPECT_TRUE(empty.pixels.empty()) << name;

        BitmapFont font(fontStrip(3, 2).write("display-font-keep.tga"));
        EXPECT_FALSE(font.load(name)) << name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(font.glyphWidth, 3u) << name;
        EXPECT_EQ(font.pixels.size(), 256u * 6u) << name;
    }
}

}  // namespace
