#pragma once

#include <string>

// Loads `fileName` as a colour texture, alone and as the colour image of a
// bumped texture, and samples it as the renderer can: every texel, rows and
// columns well beyond the image on both sides, fractional, huge, infinite
// and NaN coordinates, with the scale the image sets and with the scales the
// demo sets. Each sample is compared with the wrapped texel it must be.
// Returns the first check that failed, or an empty string.
std::string exerciseTexture(const std::string& fileName);
