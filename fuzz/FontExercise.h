#pragma once

#include <string>

// Loads `fileName` as the bitmap font and does with it what the program does:
// every glyph is read, and text (all 255 printable codes, the frame-rate
// text, text at the edges and at absurd cursors) is printed into windows
// smaller than, equal to and larger than a glyph. Returns the first check
// that failed, or an empty string.
std::string exerciseFont(const std::string& fileName);
