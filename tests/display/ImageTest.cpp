/*
 * Checks the loading of uncompressed 24-bit TGA files into an Image and the drawing of a logo in a
 * window's bottom-right corner. TgaTestFile writes small files whose names Image loads; the pixels
 * end up top row first, as RGB words. placeLogo then works out the visible rectangle and where it
 * starts in the logo, and drawLogo copies that part into a buffer whose row width is passed along.
 */
#include <gtest/gtest.h>

#include "display/Image.h"
#include "display/LogoPlacement.h"
#include "tests/TgaTestFile.h"

namespace {

// A 2 x 2 image stored bottom row (B0 B1) first, then top row (T0 T1).
TgaTestFile twoByTwo() {
    TgaTestFile file;
    file.width = 2;
    file.height = 2;
    // The fixed TGA header has 18 bytes and this field adds 5. A loader that did not skip it would
    // read shifted colours.
    file.idField = {1, 2, 3, 4, 5};  // the pixels start at byte 23
    for (const std::uint32_t pixel : {0x0000b0u, 0x0000b1u, 0x0000f0u, 0x0000f1u}) {
        appendPixel(file.pixelData, pixel);
    }
    return file;
}

TEST(Image, FirstFileRowBecomesTheBottomRow) {
    const Image image(twoByTwo().write("display-image-2x2.tga"));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xf0u, 0xf1u, 0xb0u, 0xb1u}));
}

TEST(Image, PixelBytesBecomeRgbWordsWithAZeroTopByte) {
    TgaTestFile file;
    file.width = 1;
    file.height = 1;
    file.pixelData = {0x33, 0x22, 0x11};  // blue, green, red
    const Image image(file.write("display-image-1x1.tga"));
    // Blue comes first in the file but is the lowest byte of the word.
    EXPECT_EQ(image.pixels, std::vector<std::uint32_t>{0x112233u});
}

TEST(Image, RefusedFilesLeaveTheImageAsItWas) {
    TgaTestFile rle = twoByTwo();
    rle.imageType = 10;
    TgaTestFile deep = twoByTwo();
    deep.pixelDepth = 32;
    TgaTestFile truncated = twoByTwo();
    // A full 2 by 2 image needs 12 bytes; 7 end inside the third pixel.
    truncated.pixelData.resize(7);
    const std::string refused[] = {
        rle.write("display-image-rle.tga"), deep.write("display-image-32.tga"),
        truncated.write("display-image-short.tga"),
        (std::filesystem::path(testing::TempDir()) / "display-no-such-image.tga").string(), ""};

    for (const std::string& name : refused) {
        Image empty(name);
        EXPECT_EQ(empty.width, 0u) << name;
        EXPECT_TRUE(empty.pixels.empty()) << name;

        // A good image is loaded first, so the checks below can tell an unchanged image from an
        // emptied one.
        Image loaded(twoByTwo().write("display-image-keep.tga"));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(loaded.load(name)) << name;
        const std::string note = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.width, 2u) << name;
        EXPECT_EQ(loaded.pixels.size(), 4u) << name;
        // A search for an empty name matches in any text, so it would prove nothing.
        if (!name.empty()) {
            EXPECT_NE(note.find(name), std::string::npos) << note;
        }
    }
}

Image sizedImage(std::uint32_t width, std::uint32_t height) {
    TgaTestFile file;
    file.width = static_cast<std::uint16_t>(width);
    file.height = static_cast<std::uint16_t>(height);
    // Each pixel holds its own column and row, so a test sees which ones were drawn.
    for (std::uint32_t k = 0; k < height; ++k) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are written from the bottom up, so height - 1 - k is the row counted from the
            // top. The column sits in the second byte and the row in the lowest.
            appendPixel(file.pixelData, (x << 8) | (height - 1 - k));
        }
    }
    // The size is part of the file name, so logos of different sizes do not overwrite each other.
    return Image(file.write("display-logo-" + std::to_string(width) + "x" + std::to_string(height) +
                            ".tga"));
}

TEST(LogoPlacement, BottomRightCornerOnTheWindowsBottomRightPixel) {
    const Image logo = sizedImage(5, 3);
    const LogoPlacement placement = placeLogo(logo, 16, 8);
    // 16 - 5 = 11 and 8 - 3 = 5.
    EXPECT_EQ(placement.x, 11u);
    EXPECT_EQ(placement.y, 5u);
    EXPECT_EQ(placement.width, 5u);
    EXPECT_EQ(placement.height, 3u);

    std::vector<std::uint32_t> window(16 * 8, 0u);
    drawLogo(logo, placement, window.data(), 16);
    EXPECT_EQ(window[7 * 16 + 15], (4u << 8) | 2u);  // the logo's own bottom-right pixel
    EXPECT_EQ(window[5 * 16 + 11], 0u);              // its top-left pixel is (0, 0)
    // The logo's first pixel is 0 like the background, so its neighbour, column 1 of row 0, shows
    // that the drawing starts here.
    EXPECT_EQ(window[5 * 16 + 12], 1u << 8);
    EXPECT_EQ(window[4 * 16 + 15], 0u);  // above the logo nothing changed
}

TEST(LogoPlacement, ALogoLargerThanTheWindowIsClippedToIt) {
    const Image logo = sizedImage(6, 4);
    const LogoPlacement placement = placeLogo(logo, 4, 3);
    EXPECT_EQ(placement.x, 0u);
    EXPECT_EQ(placement.y, 0u);
    // The corner stays fixed, so the cut falls on the left and top: 6 - 4 = 2 columns and 4 - 3 =
    // 1 row are skipped.
    EXPECT_EQ(placement.sourceX, 2u);
    EXPECT_EQ(placement.sourceY, 1u);
    EXPECT_EQ(placement.width, 4u);
    EXPECT_EQ(placement.height, 3u);

    // A guard row after the window catches any write outside it.
    std::vector<std::uint32_t> window(4 * 3 + 4, 0u);
    drawLogo(logo, placement, window.data(), 4);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // The window's first pixel shows the logo's column 2, row 1, which is 0x0201.
            EXPECT_EQ(window[y * 4 + x], ((x + 2) << 8) | (y + 1)) << x << "," << y;
        }
    }
    // Index 12 is the first word after the 4 by 3 window.
    EXPECT_EQ(window[12], 0u);
}

TEST(LogoPlacement, AnEmptyLogoDrawsNothing) {
    testing::internal::CaptureStderr();
    // An empty name is refused, which leaves an image of size 0 by 0; the note on stderr is
    // captured and dropped.
    const Image logo("");
    testing::internal::GetCapturedStderr();
    const LogoPlacement placement = placeLogo(logo, 8, 8);
    // 8 - 0 puts the corner just past the last pixel, so the background of fives must survive in
    // full.
    EXPECT_EQ(placement.x, 8u);
    EXPECT_EQ(placement.y, 8u);
    std::vector<std::uint32_t> window(64, 5u);
    drawLogo(logo, placement, window.data(), 8);
    EXPECT_EQ(window, std::vector<std::uint32_t>(64, 5u));
}

}  // namespace
