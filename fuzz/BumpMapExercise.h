#pragma once

#include <string>

// Loads `fileName` as a height image and reads what a bent-normal shading
// would read: every grey level and every entry of the perturbation table,
// each entry compared with the wrapped height differences it must hold, and
// the perturbation the shader asks for at any coordinate. Returns the first
// check that failed, or an empty string.
std::string exerciseBumpMap(const std::string& fileName);
