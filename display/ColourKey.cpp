/*
 * Draws a key of colour swatches and labels on a darkened band at the bottom left. The size checks
 * come before any drawing, because the swatches are written straight into the window's pixels
 * without clipping. The band is darkened first, so that the swatches and labels on top keep their
 * full colour.
 */
#include "display/ColourKey.h"

#include "display/DarkBand.h"
#include "display/DisplayWindow.h"

void drawColourKey(DisplayWindow& window, std::span<const ColourKeyEntry> entries,
                   std::int64_t columns) {
    if (!window.font || window.pixels == nullptr) return;
    const std::int64_t count = std::ssize(entries);
    const std::int64_t glyphWidth = window.font->glyphWidth;
    const std::int64_t glyphHeight = window.font->glyphHeight;
    if (glyphWidth == 0 || glyphHeight == 0) return;
    const std::int64_t bandWidth = glyphWidth * columns;
    const std::int64_t bandHeight = glyphHeight * count;
    const std::int64_t top = std::int64_t{window.height} - bandHeight;
    if (top < 0 || bandWidth > std::int64_t{window.width}) return;
    darkenRectangle(window.pixels, window.width, window.height, 0, top, bandWidth, bandHeight);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t y = top + i * glyphHeight;
        const std::uint32_t colour = entries[static_cast<std::size_t>(i)].colour;
        // A swatch a little smaller than its glyph cell, so swatches stay
        // apart; black on the dark band would not show, so it gets a grey frame.
        for (std::int64_t row = y + 2; row < y + glyphHeight - 2; ++row) {
            std::uint32_t* line = window.pixels + static_cast<std::size_t>(row) * window.width;
            for (std::int64_t x = 1; x < glyphWidth - 1; ++x) {
                // With glyphs 8 wide and 16 high, the swatch covers columns 1 to 6 and rows y + 2
                // to y + 13, and these are its outermost ones.
                const bool edge =
                    row == y + 2 || row == y + glyphHeight - 3 || x == 1 || x == glyphWidth - 2;
                line[x] = colour == 0 && edge ? 0x808080u : colour;
            }
        }
        // print() moves the cursor to the start of the next line, so both coordinates are set
        // again for each entry.
        window.cursorX = static_cast<std::int32_t>(glyphWidth * 2);
        window.cursorY = static_cast<std::int32_t>(y);
        window.print(entries[static_cast<std::size_t>(i)].label);
    }
}
