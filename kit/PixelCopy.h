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

// Threads the program lends the kit for copying frames in, since the kit has
// none of its own: share(count, part, context) calls part(context, begin,
// end) for slices that cover 0 .. count - 1 once each, on all its threads at
// once, and returns when every slice is done.
class CopyThreads {
public:
    using Part = void (*)(void* context, std::size_t begin, std::size_t end);
    virtual void share(std::size_t count, Part part, void* context) = 0;

protected:
    ~CopyThreads() = default;
};

}  // namespace ptc
