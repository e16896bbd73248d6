/*
 * Walks a family's sphere and plane blocks for shadow rays taken in pairs, the even ray in the low
 * four lanes and the odd one in the high four. For each pair with an active ray it clears the
 * walked rays' crossed bits, computes a block's distances for both rays at once, and lets record
 * split the hits between the two results.
 */
#include "render/ShadowPacket.h"

// Only the functions marked are built for AVX2, so nothing this file shares
// with others needs more than the base target.
#if defined(__x86_64__)
#include <bit>

#include "render/BlockDistancesAvx2.h"
#include "scene/HitRecord.h"

namespace {

// The lanes of the low ray into `low`, of the high one into `high` (null: not walked).
KESTONIA_AVX2 inline void record(ShadowCrossings* low, ShadowCrossings* high, int hits,
                                 __m256 d, const std::uint32_t* slots, int lanes) {
    alignas(32) float distances[8];
    _mm256_store_ps(distances, d);
    // Null stands for a ray that is not walked; its hits may still be set in the mask, and this
    // test keeps them out.
    if (low != nullptr) {
        for (int bits = hits & lanes; bits != 0; bits &= bits - 1) {
            const int lane = std::countr_zero(static_cast<unsigned>(bits));
            low->crossed |= std::uint64_t{1} << slots[lane];
            low->distances[slots[lane]] = distances[lane];
        }
    }
    if (high == nullptr) return;
    // The shift brings the high ray's hits down to lanes 0 to 3, so they index the same slots,
    // while its distances stay four places up: hits 0x40 becomes lane 2, read from distances[6].
    for (int bits = (hits >> 4) & lanes; bits != 0; bits &= bits - 1) {
        const int lane = std::countr_zero(static_cast<unsigned>(bits));
        high->crossed |= std::uint64_t{1} << slots[lane];
        high->distances[slots[lane]] = distances[4 + lane];
    }
}

}  // namespace

// Two rays at a time, one in each half of the eight lanes.
KESTONIA_AVX2 void shadowPacketWalkAvx2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                                        const ShadowRays& rays, ShadowCrossings* out) {
    static_assert(shadowPacketSize % 2 == 0);
    const __m256 epsilon = _mm256_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < shadowPacketSize; r += 2) {
        // The shift binds before the mask. Active 0b0110 gives pass 2 at r = 0, ray 1 alone in the
        // high half, and pass 1 at r = 2, ray 2 alone in the low half.
        const unsigned pass = rays.active >> r & 3u;
        if (pass == 0) continue;
        ShadowCrossings* const low = pass & 1u ? &out[r] : nullptr;
        ShadowCrossings* const high = pass & 2u ? &out[r + 1] : nullptr;
        if (low != nullptr) low->crossed = 0;
        if (high != nullptr) high->crossed = 0;
        // Only the walked halves' lanes count.
        const int halves = (pass & 1u ? 0x0f : 0) | (pass & 2u ? 0xf0 : 0);
        const __m256 dx = pair(rays.x[r], rays.x[r + 1]);
        const __m256 dy = pair(rays.y[r], rays.y[r + 1]);
        const __m256 dz = pair(rays.z[r], rays.z[r + 1]);
        const __m256 limit = pair(rays.limit[r], rays.limit[r + 1]);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            // The block's four-bit mask is repeated for both rays, then cut to the walked halves:
            // lanes 0x7 with pass 1 gives 0x77 & 0x0f = 0x07.
            const int lanes = (block.lanes | (block.lanes << 4)) & halves;
            __m256 d;
            if (!sphereBlockDistances(block, terms.spheres[i], static_cast<unsigned>(lanes), dx, dy,
                                      dz, d)) {
                continue;
            }
            const int hits = _mm256_movemask_ps(_mm256_and_ps(
                _mm256_cmp_ps(epsilon, d, _CMP_LT_OS), _mm256_cmp_ps(d, limit, _CMP_LT_OS)));
            // Stops blocks hit only in unused lanes or by an unwalked ray; record gets the uncut
            // hits and applies the same limits itself.
            if ((hits & lanes) == 0) continue;
            record(low, high, hits, d, block.slot, block.lanes);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            // Planes have no early exit before the distances, so their lane mask is needed only
            // afterwards.
            const __m256 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
            const int hits = _mm256_movemask_ps(_mm256_and_ps(
                _mm256_cmp_ps(epsilon, d, _CMP_LT_OS), _mm256_cmp_ps(d, limit, _CMP_LT_OS)));
            const int lanes = (block.lanes | (block.lanes << 4)) & halves;
            if ((hits & lanes) == 0) continue;
            record(low, high, hits, d, block.slot, block.lanes);
        }
    }
}
#endif
