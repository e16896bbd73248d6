#pragma once

#include <cstdint>

namespace ptc {

// A direct-colour pixel format. The stand-in supports exactly the layout the
// program uses, 32 bits of 0x00RRGGBB; anything else is refused at creation
// rather than shown with wrong colours.
class Format {
public:
    Format(int bits, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
           std::uint32_t alphaMask = 0);

    friend bool operator==(const Format&, const Format&) = default;

private:
    int bits_;
    std::uint32_t red_;
    std::uint32_t green_;
    std::uint32_t blue_;
    std::uint32_t alpha_;
};

}  // namespace ptc
