#pragma once

#include <cstddef>
#include <cstdint>

class DisplayWindow;

// The heat-map colour of a per-pixel difference (the largest of the three
// channel differences, 0 to 255): black for none, then dark red through red
// and yellow to white, with even a difference of 1 plainly visible.
std::uint32_t differenceHeat(std::uint32_t difference);

// Replaces each of the `count` pixels by the heat of its difference from the
// same pixel of `reference`. Returns how many pixels differ.
std::uint64_t drawDifference(std::uint32_t* pixels, const std::uint32_t* reference,
                             std::size_t count);

// The heat map's colour key in the bottom-left corner, on a dark band: a
// swatch and its difference in levels for a few steps of the ramp.
void drawDifferenceLegend(DisplayWindow& window);
