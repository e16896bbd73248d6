#include "display/HelpOverlay.h"

#include <iterator>

#include "display/DarkBand.h"
#include "display/DisplayWindow.h"

namespace {

constexpr const char* helpLines[] = {
    "w s / up down  forward, back",
    "a d            left, right",
    "r f            up, down",
    "left right     turn",
    "drag (left)    turn and tilt",
    "shift          four times faster",
    "space          pause the clock",
    ".              step (paused)",
    "t              adaptive / trace all",
    "v              next view",
    "[ ]            exposure",
    // In the browser the page takes p and downloads the canvas.
    "p              screenshot",
    "c              print the camera",
    "h              this help",
    "escape q       quit",
};

}  // namespace

void drawHelpOverlay(DisplayWindow& window) {
    if (!window.font || window.pixels == nullptr) return;
    const std::int64_t glyphWidth = window.font->glyphWidth;
    const std::int64_t glyphHeight = window.font->glyphHeight;
    if (glyphWidth == 0 || glyphHeight == 0) return;
    const std::int64_t lines = std::ssize(helpLines);
    // Below the frame rate and the statistics line, one glyph in from the left.
    const std::int64_t top = glyphHeight * 3;
    const std::int64_t bandHeight = glyphHeight * (lines + 1);
    darkenRectangle(window.pixels, window.width, window.height, 0, top, window.width, bandHeight);
    for (std::int64_t i = 0; i < lines; ++i) {
        const std::int64_t y = top + glyphHeight / 2 + i * glyphHeight;
        // A small window shows what fits; print would wrap the rest to the top.
        if (y + glyphHeight > std::int64_t{window.height}) break;
        window.cursorX = static_cast<std::int32_t>(glyphWidth);
        window.cursorY = static_cast<std::int32_t>(y);
        window.print(helpLines[i]);
    }
}
