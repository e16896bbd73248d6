#pragma once

#include <cstdint>
#include <span>

class DisplayWindow;

// One line of a view's colour key: a swatch and what it means.
struct ColourKeyEntry {
    std::uint32_t colour;
    const char* label;
};

// Draws the key in the bottom-left corner on a dark band `columns` glyphs
// wide, one entry a line; nothing where the window has no font or is too
// small for it.
void drawColourKey(DisplayWindow& window, std::span<const ColourKeyEntry> entries,
                   std::int64_t columns);
