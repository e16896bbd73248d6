#include "app/StandInFrame.h"

#include <cstdint>

#include "display/DisplayWindow.h"

void renderStandInFrame(DisplayWindow& window, float t) {
    if (window.pixels == nullptr) {
        return;
    }
    // t advances by 0.1 per second; 600 pixels per unit scrolls the bands at
    // 60 pixels per second, slow enough to follow and plainly moving.
    const auto offset = static_cast<std::uint32_t>(static_cast<std::int64_t>(t * 600.0f));
    for (std::uint32_t y = 0; y < window.height; ++y) {
        std::uint32_t* row = window.pixels + static_cast<std::size_t>(y) * window.width;
        for (std::uint32_t x = 0; x < window.width; ++x) {
            const std::uint32_t r = (x + offset) & 0xffu;
            const std::uint32_t g = (y + offset / 2) & 0xffu;
            const std::uint32_t b = ((x ^ y) + offset) & 0xffu;
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
}
