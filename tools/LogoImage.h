#pragma once

#include <optional>
#include <string>

#include "tools/RgbImage.h"

// The logo: "Kestonia I" in a warm gold with a cool glow, on black, at most
// 256 x 64. It is added onto the picture, so black leaves the picture as it
// is and the glow only brightens the wall behind the letters.
inline constexpr std::uint32_t logoMaxWidth = 256;
inline constexpr std::uint32_t logoMaxHeight = 64;

// DejaVu Sans Bold from Debian's fonts-dejavu-core.
inline constexpr const char* defaultLogoFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Empty when the font cannot be used; `error` then says why.
std::optional<RgbImage> makeLogoImage(const std::string& boldFontPath, std::string& error);
