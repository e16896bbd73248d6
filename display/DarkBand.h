#pragma once

#include <cstdint>

// Halves every channel of the pixels in the rectangle (clipped to the
// picture), so that text drawn over it reads against any frame.
void darkenRectangle(std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
                     std::int64_t left, std::int64_t top, std::int64_t rectangleWidth,
                     std::int64_t rectangleHeight);
