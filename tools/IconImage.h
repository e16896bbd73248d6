#pragma once

#include <cstdint>
#include <string>

#include "tools/RgbImage.h"

// The desktop icon: the logo centred on a black square of `side` pixels
// (it must be at least as wide and tall as the logo).
RgbImage makeIconImage(const RgbImage& logo, std::uint32_t side);

// Writes an 8-bit RGB PNG; false with the reason in `error`.
bool writePngImage(const std::string& path, const RgbImage& image, std::string& error);
