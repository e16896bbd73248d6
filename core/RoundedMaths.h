#pragma once

#include <cmath>

// The float trigonometry the scene and the animation use, evaluated in double
// and rounded once to float. C libraries' float versions differ from one
// another in the last bit (the browser's from the native one's), and those
// bits move the lights and the texture coordinates; through double, every
// library gives the correctly rounded value in all but rare cases, so the
// same frame has the same pixels wherever it is rendered.
inline float roundedSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

inline float roundedCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

inline float roundedAcos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }

inline float roundedAtan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
