#pragma once

#include <string>

#include "tools/RgbImage.h"

// Writes the one kind of TGA the program reads: uncompressed true-colour
// (type 2), 24 bits per pixel, no id field, no colour map, bottom row first.
// Returns false (and says why on stderr) when the file cannot be written.
bool writeTga(const std::string& path, const RgbImage& image);
