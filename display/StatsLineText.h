#pragma once

#include <array>
#include <cstdint>

// The explorer's live statistics under the frame rate, e.g.
// "59.8 fps, 14.2% traced, 151234 rays". A fixed buffer: it is made every
// frame and allocates nothing.
using OverlayLine = std::array<char, 96>;

// `delta` is the frame's clock delta in seconds (not positive: 0 fps);
// the share traced is of all points the frame computed.
OverlayLine statsLineText(double delta, std::uint64_t traced, std::uint64_t interpolated,
                          std::uint64_t rays);

// The difference view's line: "differing: 3.1% of pixels".
OverlayLine differenceLineText(std::uint64_t differing, std::uint64_t pixels);
