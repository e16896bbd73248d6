#pragma once

#include <string>

// Loads `fileName` as the logo, places it in the bottom-right corner of
// pictures of several sizes (smaller than the logo in either direction, so
// that it is clipped, and larger) and adds it in. Every pixel of each picture
// is compared with what the placement promises: the logo added inside the
// placed rectangle, nothing changed outside. Returns the first check that
// failed, or an empty string.
std::string exerciseLogo(const std::string& fileName);
