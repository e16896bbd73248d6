#include "display/DifferenceView.h"

#include <algorithm>

#include "display/ColourKey.h"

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
    // Red fills first, then green, then blue: a difference of 1 gives level 72 and 0x480000, 30
    // gives 420 and 0xffa500, 59 is capped at 765 and gives 0xffffff.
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
        const std::uint32_t d = std::max(
            {channelDifference(a, b, 16), channelDifference(a, b, 8), channelDifference(a, b, 0)});
        differing += d != 0;
        pixels[i] = differenceHeat(d);
    }
    return differing;
}

void drawDifferenceLegend(DisplayWindow& window) {
    static const ColourKeyEntry entries[] = {
        {differenceHeat(0), "same"},        {differenceHeat(1), "1 level"},
        {differenceHeat(4), "4 levels"},    {differenceHeat(16), "16 levels"},
        {differenceHeat(59), "59+ levels"},
    };
    // A swatch of one glyph, a space, and the longest label.
    drawColourKey(window, entries, 13);
}
