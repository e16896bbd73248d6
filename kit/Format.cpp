/*
 * Checks a pixel layout as it is constructed: the one accepted combination passes and any other
 * throws, so any two Format objects that exist compare equal.
 */
#include "kit/Format.h"

#include "kit/DynamicError.h"

namespace ptc {

Format::Format(int bits, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
               std::uint32_t alphaMask)
    : bits_(bits), red_(redMask), green_(greenMask), blue_(blueMask), alpha_(alphaMask) {
    if (bits != 32 || redMask != 0xff0000u || greenMask != 0xff00u || blueMask != 0xffu ||
        alphaMask != 0u) {
        throw DynamicError(
            "unsupported pixel format: only 32-bit 0x00RRGGBB direct colour is available");
    }
}

}  // namespace ptc
