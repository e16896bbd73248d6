#pragma once

#include <cstddef>
#include <cstdint>

namespace ptc {

// Copies `count` pixels from `from` to `to` (the two must not overlap) for a
// console taking in a frame. The frame was just written by the render
// threads, so most of its lines sit in other cores' caches; reading ahead
// keeps more of those transfers in flight, and the copy is written past the
// cache, since nothing reads it before the console presents it. Any count
// and any alignment; the copy is complete and visible when this returns.
void copyPixels(const std::uint32_t* from, std::uint32_t* to, std::size_t count);

}  // namespace ptc
