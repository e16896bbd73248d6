/*
 * Combines a packed rectangle of pixels into a wider picture, row by row. The whole blocks of 16
 * pixels in a row go through SSE2, and the remaining 0 to 15 pixels go through scalar code. Both
 * paths hold their own switch over the modes, so a new mode has to be added to each of them and to
 * validMode, or blocks and remainders would differ.
 */
#include "display/Blit.h"

#include <cstddef>
#include <cstring>

#include <emmintrin.h>

namespace {

// Adds the four bytes separately, so no carry reaches the next channel: 0xf0 + 0x20 is 0x110 and
// is stored as 0xff. This matches _mm_adds_epu8, so there is no seam where the blocks end.
inline std::uint32_t addSaturate(std::uint32_t d, std::uint32_t s) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((d >> shift) & 0xffu) + ((s >> shift) & 0xffu);
        result |= (sum > 0xffu ? 0xffu : sum) << shift;
    }
    return result;
}

// One pixel, by the mode's rule; used for the pixels after the last whole block.
inline void combinePixel(std::uint32_t& d, std::uint32_t s, BlitMode mode) {
    switch (mode) {
    case BlitCopy: d = s; break;
    case BlitAnd: d &= s; break;
    case BlitOr: d |= s; break;
    case BlitXor: d ^= s; break;
    case BlitAddSaturate: d = addSaturate(d, s); break;
    }
}

// Pixels per block: 64 bytes, four 16-byte vectors, one cache line.
constexpr std::uint32_t blockPixels = 16;

// Taking the operation as a parameter keeps the mode switch outside the pixel loops: it runs once
// per row.
template <typename Combine>
inline void combineBlocks(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t blocks,
                          Combine combine) {
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (int v = 0; v < 4; ++v) {
            auto* d = reinterpret_cast<__m128i*>(dst + 4 * v);
            const auto* s = reinterpret_cast<const __m128i*>(src + 4 * v);
            // The unaligned forms are needed because a row may start at any pixel, not just on a
            // 16-byte boundary.
            _mm_storeu_si128(d, combine(_mm_loadu_si128(d), _mm_loadu_si128(s)));
        }
        dst += blockPixels;
        src += blockPixels;
    }
}

// The whole blocks of one row with packed integer operations; SSE2 registers
// are separate from the x87 state, so nothing needs restoring afterwards.
void combineRowBlocks(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t blocks,
                      BlitMode mode) {
    switch (mode) {
    case BlitCopy: combineBlocks(dst, src, blocks, [](__m128i, __m128i s) { return s; }); break;
    case BlitAnd:
        combineBlocks(dst, src, blocks, [](__m128i d, __m128i s) { return _mm_and_si128(d, s); });
        break;
    case BlitOr:
        combineBlocks(dst, src, blocks, [](__m128i d, __m128i s) { return _mm_or_si128(d, s); });
        break;
    case BlitXor:
        combineBlocks(dst, src, blocks, [](__m128i d, __m128i s) { return _mm_xor_si128(d, s); });
        break;
    case BlitAddSaturate:
        combineBlocks(dst, src, blocks, [](__m128i d, __m128i s) { return _mm_adds_epu8(d, s); });
        break;
    }
}

// The enum has a fixed 32-bit underlying type, so a cast can produce values outside the five named
// ones.
bool validMode(BlitMode mode) {
    return mode == BlitCopy || mode == BlitAnd || mode == BlitOr || mode == BlitXor ||
           mode == BlitAddSaturate;
}

}  // namespace

void blit(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t dstPitch, std::uint32_t width,
          std::uint32_t height, BlitMode mode) {
    if (width == 0 || height == 0 || !validMode(mode)) {
        return;
    }
    // A width of 37 gives 2 blocks and a rest of 5; a width below 16 gives no blocks and is
    // handled by the rest alone.
    const std::uint32_t blocks = width / blockPixels;
    const std::uint32_t rest = width % blockPixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Source rows are packed; destination rows are dstPitch apart.
        std::uint32_t* dstRow = dst + std::size_t{y} * dstPitch;
        const std::uint32_t* srcRow = src + std::size_t{y} * width;
        combineRowBlocks(dstRow, srcRow, blocks, mode);
        std::uint32_t* dstRest = dstRow + blocks * blockPixels;
        const std::uint32_t* srcRest = srcRow + blocks * blockPixels;
        if (mode == BlitCopy) {
            std::memcpy(dstRest, srcRest, std::size_t{rest} * sizeof(std::uint32_t));
        } else {
            for (std::uint32_t x = 0; x < rest; ++x) {
                combinePixel(dstRest[x], srcRest[x], mode);
            }
        }
    }
}
