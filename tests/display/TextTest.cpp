/*
 * Checks text drawing at three levels: the frame-rate string itself, a window's print with a
 * bitmap font, and the overlay that update draws before presenting. The printing tests generate a
 * font whose glyph colours equal their byte values, so a pixel's value identifies the glyph behind
 * it. They open a window, clear its pixels, load that font, place the cursor and then compare
 * pixels and cursor after printing. The overlay test instead reads the frame recorded in the
 * presentation log.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/DisplayWindow.h"
#include "display/FrameRateText.h"
#include "kit/PresentationLog.h"
#include "tests/OffscreenKit.h"
#include "tests/TgaTestFile.h"

namespace {

TEST(FrameRateText, TruncatesToOneDecimalAndWritesLikeAStream) {
    struct Case {
        double delta;
        const char* text;
    };
    // The rate is cut to whole tenths, then written without trailing zeros: 1 / 0.0427 = 23.419
    // becomes 23.4, and 1 / 0.0999 = 10.01 becomes plain 10. For 20.1 the rate is 0.0498, less
    // than one tenth, so it reads 0, as do zero and negative deltas.
    for (const Case& c : {Case{0.0427, "Hz 23.4\n"}, Case{0.1, "Hz 10\n"}, Case{0.0999, "Hz 10\n"},
                          Case{1.0 / 60.0, "Hz 60\n"}, Case{2.0, "Hz 0.5\n"}, Case{0.0, "Hz 0\n"},
                          Case{-0.5, "Hz 0\n"}, Case{20.1, "Hz 0\n"}}) {
        EXPECT_EQ(frameRateText(c.delta), c.text) << c.delta;
    }
}

// The tenths saturate at the largest 32-bit count, so every tiny delta reads the same.
TEST(FrameRateText, AnAbsurdlySmallDeltaSaturates) {
    // A delta of 1e-9 would need 10^10 tenths. The count stops at 2147483647, which is 214748364.7
    // Hz, and a stream's six significant digits turn that into 2.14748e+08.
    for (const double delta : {1e-300, 1e-9}) {
        EXPECT_EQ(frameRateText(delta), "Hz 2.14748e+08\n") << delta;
    }
}

// A font whose glyph g is a solid block of the colour g (in the blue byte),
// so that every drawn pixel tells which glyph put it there.
std::string solidFont(std::uint16_t glyphWidth, std::uint16_t glyphHeight,
                      const std::string& name) {
    TgaTestFile file;
    // The 256 glyphs stand side by side in a single row, so a glyph width of 2 gives an image 512
    // wide. Widths above 255 would overflow the 16-bit field.
    file.width = static_cast<std::uint16_t>(glyphWidth * 256);
    file.height = glyphHeight;
    for (std::uint32_t row = 0; row < glyphHeight; ++row) {
        for (std::uint32_t g = 0; g < 256; ++g) {
            for (std::uint32_t x = 0; x < glyphWidth; ++x) {
                // All rows are alike, so the file's row order does not matter. Glyph 0 comes out
                // black and would leave no trace when added to a picture.
                appendPixel(file.pixelData, g);
            }
        }
    }
    return file.write(name);
}

// Each test gets a new window that is still closed; the test opens it, either directly or through
// openWithFont.
class Printing : public ::testing::Test {
protected:
    Printing() : window(offscreenKit(1000)) {}

    void openWithFont(std::int32_t width, std::int32_t height, std::uint16_t glyphWidth,
                      std::uint16_t glyphHeight) {
        window.open("Kestonia I", width, height);
        // Glyphs are added to what the picture already holds, so exact comparisons need a known
        // background.
        std::fill_n(window.pixels, window.width * window.height, 0u);
        // The glyph size is part of the file name, so fonts of different sizes do not overwrite
        // each other in the shared temporary directory.
        window.loadFont(solidFont(glyphWidth, glyphHeight,
                                  "display-text-font-" + std::to_string(glyphWidth) + "x" +
                                      std::to_string(glyphHeight) + ".tga"));
    }

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const {
        return window.pixels[y * window.width + x];
    }

    DisplayWindow window;
};

TEST_F(Printing, WithoutAFontNothingChanges) {
    window.open("Kestonia I", 8, 8);
    window.cursorX = 3;
    window.cursorY = 2;
    // Without a font even the line advance at the end of a string is left out, unlike the empty
    // string printed with a font below.
    window.print("abc");
    EXPECT_EQ(window.cursorX, 3);
    EXPECT_EQ(window.cursorY, 2);
}

TEST_F(Printing, AnEmptyStringMovesToTheNextLineAndDrawsNothing) {
    openWithFont(16, 16, 2, 3);
    window.cursorX = 5;
    window.cursorY = 1;
    window.print("");
    EXPECT_EQ(window.cursorX, 0);
    EXPECT_EQ(window.cursorY, 4);
    EXPECT_TRUE(
        std::all_of(window.pixels, window.pixels + 256, [](std::uint32_t p) { return p == 0; }));
}

TEST_F(Printing, GlyphsAreAddedAtTheCursorAndEveryByteIsAGlyph) {
    openWithFont(16, 8, 2, 3);
    // A background of 1 instead of 0 tells adding from overwriting: 'A' must give 1 + 65 = 66.
    std::fill_n(window.pixels, 16 * 8, 0x000001u);
    window.print("A\n");
    EXPECT_EQ(pixel(0, 0), 0x000001u + 'A');
    EXPECT_EQ(pixel(1, 2), 0x000001u + 'A');
    EXPECT_EQ(pixel(2, 0), 0x000001u + '\n');  // the line feed is drawn like any glyph
    EXPECT_EQ(pixel(4, 0), 0x000001u);
    EXPECT_EQ(pixel(0, 3), 0x000001u);
    EXPECT_EQ(window.cursorX, 0);
    EXPECT_EQ(window.cursorY, 3);
}

TEST_F(Printing, WrapsAtTheRightEdgeAndBackToRowZero) {
    // Room for three glyphs per line and two lines.
    openWithFont(7, 6, 2, 3);
    // Glyphs a to c start at x = 0, 2 and 4. The next would need columns 6 and 7 of a 7-wide
    // window, so d starts at y = 3. After f the next line would be y = 6, so g goes back to row 0
    // and adds to a: 97 + 103 = 200.
    window.print("abcdefg");
    EXPECT_EQ(pixel(0, 0), std::uint32_t{'a'} + 'g');  // the seventh glyph restarts at the top
    EXPECT_EQ(pixel(4, 0), std::uint32_t{'c'});
    EXPECT_EQ(pixel(6, 0), 0u);  // the column that no glyph fits in
    EXPECT_EQ(pixel(0, 3), std::uint32_t{'d'});
    EXPECT_EQ(pixel(4, 5), std::uint32_t{'f'});
    EXPECT_EQ(window.cursorX, 0);
    EXPECT_EQ(window.cursorY, 3);
}

TEST_F(Printing, AGlyphThatEndsExactlyAtTheEdgeStaysOnTheLine) {
    openWithFont(6, 6, 2, 3);
    // The third glyph spans 4 + 2 = 6, equal to the width, and only a glyph reaching past the edge
    // wraps.
    window.print("abcd");
    EXPECT_EQ(pixel(4, 0), std::uint32_t{'c'});
    EXPECT_EQ(pixel(5, 2), std::uint32_t{'c'});
    EXPECT_EQ(pixel(0, 3), std::uint32_t{'d'});
    // Likewise a line that ends exactly at the bottom is not moved to the top.
    EXPECT_EQ(pixel(1, 5), std::uint32_t{'d'});
}

TEST_F(Printing, AGlyphLargerThanTheWindowIsNotDrawnButTheCursorMoves) {
    openWithFont(8, 8, 4, 9);
    // A glyph 9 high has no place in 8 rows, but the string still ends its line: y goes from 0 to
    // 9, outside the picture and not clamped.
    window.print("ab");
    EXPECT_TRUE(
        std::all_of(window.pixels, window.pixels + 64, [](std::uint32_t p) { return p == 0; }));
    EXPECT_EQ(window.cursorX, 0);
    EXPECT_EQ(window.cursorY, 9);
}

TEST_F(Printing, ANegativeCursorStartsANewLineInsideThePicture) {
    openWithFont(8, 8, 2, 2);
    window.cursorX = -1;
    window.cursorY = -5;
    // One line down from -5 is -3, still above the picture, so the glyph has to be brought to row
    // 0; the end of the string then gives y = 2.
    window.print("a");
    EXPECT_EQ(pixel(0, 0), std::uint32_t{'a'});
    EXPECT_EQ(window.cursorY, 2);
}

TEST_F(Printing, ANarrowFontImageDrawsNothing) {
    window.open("Kestonia I", 8, 8);
    std::fill_n(window.pixels, 64, 0u);
    TgaTestFile narrow;
    narrow.width = 100;
    narrow.height = 2;
    narrow.pixelData.assign(100 * 2 * 3, 0xff);
    window.loadFont(narrow.write("display-text-narrow.tga"));
    // An image 100 wide leaves less than one whole pixel for each of 256 glyphs. The line height
    // of 2 still counts, hence the cursor's move.
    window.print("abc");
    EXPECT_TRUE(
        std::all_of(window.pixels, window.pixels + 64, [](std::uint32_t p) { return p == 0; }));
    EXPECT_EQ(window.cursorY, 2);
}

TEST_F(Printing, AMissingFontReplacesAnEarlierOne) {
    openWithFont(8, 8, 2, 2);
    testing::internal::CaptureStderr();
    window.loadFont((std::filesystem::path(testing::TempDir()) / "display-missing.tga").string());
    testing::internal::GetCapturedStderr();
    // A failed load leaves a font object that draws nothing; the earlier font must not stay in
    // use.
    ASSERT_NE(window.font, nullptr);
    window.print("a");
    EXPECT_EQ(pixel(0, 0), 0u);
}

TEST(FrameRateOverlay, UpdatePrintsTheRateAtTheTopLeftOnlyWhenShown) {
    for (const bool show : {false, true}) {
        ptc::PresentationLog log;
        ptc::KitSettings kit = offscreenKit(1, &log);
        kit.fixedClock = ptc::FixedClockSettings{0.0, 0.1};  // every delta is 0.1 s: "Hz 10\n"
        DisplayWindow window(kit);
        window.open("Kestonia I", 40, 8);
        window.loadFont(solidFont(2, 3, "display-overlay-font.tga"));
        window.showFrameRate = show;
        // A cursor away from the origin shows that the overlay moves it to the top left itself,
        // and that a hidden overlay leaves it alone.
        window.cursorX = 9;
        window.cursorY = 4;
        std::fill_n(window.pixels, 40 * 8, 0u);
        window.update();
        const std::vector<std::uint32_t>& frame = log.lastFrame;
        if (show) {
            const char* text = "Hz 10\n";
            // Glyphs are 2 wide, so character i starts at x = 2 * i in row 0. The six characters,
            // line feed included, end before x = 12.
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(frame[2 * i], std::uint32_t(static_cast<unsigned char>(text[i]))) << i;
            }
            EXPECT_EQ(frame[12], 0u);
            EXPECT_EQ(window.cursorX, 0);
            EXPECT_EQ(window.cursorY, 3);
        } else {
            EXPECT_EQ(frame, std::vector<std::uint32_t>(40 * 8, 0u));
            EXPECT_EQ(window.cursorX, 9);
        }
    }
}

}  // namespace
