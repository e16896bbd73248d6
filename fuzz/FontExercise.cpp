#include "fuzz/FontExercise.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "display/BitmapFont.h"
#include "display/Blit.h"
#include "display/DisplayWindow.h"
#include "fuzz/CheckList.h"
#include "fuzz/NoteCapture.h"

namespace {

struct WindowSize {
    std::int32_t width;
    std::int32_t height;
};

// Smaller than the demo's 10 x 18 glyphs, exactly their size, and a few
// glyphs wide, so that both skipping and wrapping are reached.
constexpr WindowSize windowSizes[] = {{1, 1}, {9, 17}, {10, 18}, {64, 48}};

void checkLoadedFont(const BitmapFont& font, bool loaded, CheckList& checks) {
    if (!loaded) {
        checks.expect(font.glyphWidth == 0 && font.glyphHeight == 0 && font.glyphSize == 0 &&
                          font.pixels.empty(),
                      "a failed load left a non-empty font");
        return;
    }
    checks.expect(font.glyphSize == font.glyphWidth * font.glyphHeight,
                  "glyph size is not glyph width x height");
    checks.expect(font.pixels.size() == std::size_t{BitmapFont::glyphCount} * font.glyphSize,
                  "the glyph array does not hold 256 glyphs");
    for (const std::uint32_t word : font.pixels) {
        if (!checks.expect((word >> 24) == 0, "a glyph pixel has a non-zero top byte")) {
            return;
        }
    }
    // Every glyph read as one blit would read it, into a buffer of exactly its size.
    std::vector<std::uint32_t> glyph(font.glyphSize);
    for (std::uint32_t c = 0; c < BitmapFont::glyphCount; ++c) {
        blit(glyph.data(), font.glyph(static_cast<unsigned char>(c)), font.glyphWidth,
             font.glyphWidth, font.glyphHeight, BlitCopy);
    }
}

void printEverywhere(DisplayWindow& window, CheckList& checks) {
    std::string everyCode;
    for (int c = 1; c < 256; ++c) {
        everyCode.push_back(static_cast<char>(c));
    }
    window.cursorX = 0;
    window.cursorY = 0;
    window.print(everyCode.c_str());
    window.print("");
    // Right at the bottom-right corner, so the first glyph wraps both ways.
    window.cursorX = static_cast<std::int32_t>(window.width) - 1;
    window.cursorY = static_cast<std::int32_t>(window.height) - 1;
    window.print("Hz 23.4\n");
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    for (const auto& [x, y] : {std::pair{-5, -7}, std::pair{lowest, lowest},
                               std::pair{highest, highest}, std::pair{highest, 0}}) {
        window.cursorX = x;
        window.cursorY = y;
        window.print("Wg");
        checks.expect(window.cursorX == 0, "print did not end at the start of a line");
    }
    // The frame-rate text and the presentation, as every frame does them.
    window.showFrameRate = true;
    window.update();
}

}  // namespace

std::string exerciseFont(const std::string& fileName) {
    CheckList checks;
    NoteCapture notes;

    BitmapFont font("");
    const bool loaded = font.load(fileName);
    notes.checkLoadNote(loaded, fileName, checks);
    checkLoadedFont(font, loaded, checks);

    for (const WindowSize size : windowSizes) {
        ptc::KitSettings kit;
        kit.backend = ptc::Backend::Offscreen;
        kit.fixedClock = ptc::FixedClockSettings{0.0, 0.0427};
        DisplayWindow window(kit);
        if (!checks.expect(window.open("Kestonia I", size.width, size.height),
                           "the offscreen window did not open")) {
            break;
        }
        window.loadFont(fileName);
        // The window's font is the same file read the same way.
        checks.expect(
            window.font->glyphSize == font.glyphSize && window.font->pixels == font.pixels,
            "loading the font twice gave two different fonts");
        printEverywhere(window, checks);
    }
    return checks.firstFailure();
}
