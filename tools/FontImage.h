#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/RgbImage.h"

// The bitmap font strip: 256 glyphs of glyphCellWidth x glyphCellHeight side
// by side, glyph g in columns g * glyphCellWidth onward, light on black.
// Codes 32 to 126 are ASCII and 160 to 255 Latin-1, all other codes (the
// control characters, 127 to 159) are left black, so they draw nothing.
inline constexpr std::uint32_t glyphCellWidth = 10;
inline constexpr std::uint32_t glyphCellHeight = 18;

// DejaVu Sans Mono from Debian's fonts-dejavu-core.
inline constexpr const char* defaultMonospacedFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Empty when the font cannot be used; `error` then says why.
std::optional<RgbImage> makeFontImage(const std::string& monospacedFontPath, std::string& error);
