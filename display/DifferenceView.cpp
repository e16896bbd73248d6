#include "display/DifferenceView.h"

#include <algorithm>
#include <iterator>

#include "display/DarkBand.h"
#include "display/DisplayWindow.h"

namespace {

std::uint32_t channelDifference(std::uint32_t a, std::uint32_t b, int shift) {
    const int x = static_cast<int>((a >> shift) & 0xffu);
    const int y = static_cast<int>((b >> shift) & 0xffu);
    return static_cast<std::uint32_t>(x > y ? x - y : y - x);
}

}  // namespace

std::uint32_t differenceHeat(std::uint32_t difference) {
    if (difference == 0) return 0;
    // Differences of a few levels are the common case, so the ramp is steep
    // at first: 1 is already a dark red, 59 and above white.
    const std::uint32_t level = std::min<std::uint32_t>(765, 60 + 12 * std::min(difference, 255u));
    const std::uint32_t r = std::min<std::uint32_t>(level, 255);
    const std::uint32_t g = level > 255 ? std::min<std::uint32_t>(level - 255, 255) : 0;
    const std::uint32_t b = level > 510 ? level - 510 : 0;
    return (r << 16) | (g << 8) | b;
}

std::uint64_t drawDifference(std::uint32_t* pixels, const std::uint32_t* reference,
                             std::size_t count) {
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = pixels[i];
        const std::uint32_t b = reference[i];
        const std::uint32_t d = std::max({channelDifference(a, b, 16), channelDifference(a, b, 8),
                                          channelDifference(a, b, 0)});
        differing += d != 0;
        pixels[i] = differenceHeat(d);
    }
    return differing;
}

void drawDifferenceLegend(DisplayWindow& window) {
    if (!window.font || window.pixels == nullptr) return;
    struct Entry {
        std::uint32_t difference;
        const char* label;
    };
    static constexpr Entry entries[] = {
        {0, "same"}, {1, "1 level"}, {4, "4 levels"}, {16, "16 levels"}, {59, "59+ levels"},
    };
    const std::int64_t count = std::ssize(entries);
    const std::int64_t glyphWidth = window.font->glyphWidth;
    const std::int64_t glyphHeight = window.font->glyphHeight;
    if (glyphWidth == 0 || glyphHeight == 0) return;
    // A swatch of one glyph, a space, and the longest label.
    const std::int64_t bandWidth = glyphWidth * 13;
    const std::int64_t bandHeight = glyphHeight * count;
    const std::int64_t top = std::int64_t{window.height} - bandHeight;
    if (top < 0 || bandWidth > std::int64_t{window.width}) return;
    darkenRectangle(window.pixels, window.width, window.height, 0, top, bandWidth, bandHeight);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t y = top + i * glyphHeight;
        const std::uint32_t heat = differenceHeat(entries[i].difference);
        // Black on the dark band would not show: "same" gets a grey frame.
        for (std::int64_t row = y + 2; row < y + glyphHeight - 2; ++row) {
            std::uint32_t* line = window.pixels + static_cast<std::size_t>(row) * window.width;
            for (std::int64_t x = 1; x < glyphWidth - 1; ++x) {
                const bool edge = row == y + 2 || row == y + glyphHeight - 3 || x == 1 ||
                                  x == glyphWidth - 2;
                line[x] = heat == 0 && edge ? 0x808080u : heat;
            }
        }
        window.cursorX = static_cast<std::int32_t>(glyphWidth * 2);
        window.cursorY = static_cast<std::int32_t>(y);
        window.print(entries[i].label);
    }
}
