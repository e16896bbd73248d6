#pragma once

#include <cstdint>

// How blit combines a source pixel s into a destination pixel d.
enum BlitMode : std::uint32_t {
    BlitCopy = 0,         // d = s
    BlitAnd = 1,          // d = d AND s
    BlitOr = 2,           // d = d OR s
    BlitXor = 3,          // d = d XOR s
    BlitAddSaturate = 4,  // each of the four bytes: min(255, d + s)
};

// Combines a packed source rectangle (rows of `width` pixels, one after the
// other) into the destination, whose rows start `dstPitch` pixels apart. The
// caller guarantees that the rectangle lies inside the destination buffer. A
// zero width or height, or a mode outside the five, changes nothing.
void blit(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t dstPitch, std::uint32_t width,
          std::uint32_t height, BlitMode mode);
