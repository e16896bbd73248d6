/*
 * Darkens a rectangle in place after clipping it in signed 64-bit arithmetic, so it may start left
 * of or above the picture; an empty intersection touches no pixel.
 */
#include "display/DarkBand.h"

#include <algorithm>
#include <cstddef>

void darkenRectangle(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                     std::int64_t left, std::int64_t top, std::int64_t rectangleWidth,
                     std::int64_t rectangleHeight) {
    if (pixels == nullptr) return;
    const std::int64_t x0 = std::max<std::int64_t>(left, 0);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0);
    const std::int64_t x1 = std::min<std::int64_t>(left + rectangleWidth, width);
    const std::int64_t y1 = std::min<std::int64_t>(top + rectangleHeight, height);
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
        // The mask drops bits shifted in from the neighbouring channel: 0xff8040 becomes 0x7fc020,
        // then 0x7f4020.
        for (std::int64_t x = x0; x < x1; ++x) row[x] = (row[x] >> 1) & 0x7f7f7fu;
    }
}
