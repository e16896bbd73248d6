/*
 * Finds the nearest child for each ray of a packet by measuring one block of four children against
 * two rays at once. A pass clears its results, then walks the sphere blocks and the plane blocks,
 * and hits beyond the threshold go through takeHalves into takeNearest. The entries of `terms` are
 * read by block index, so they must have been prepared from these same blocks.
 */
#include "render/ClosestPacket.h"

// Only the functions marked are built for AVX2, so nothing this file shares
// with others needs more than the base target.
#if defined(__x86_64__)
#include "render/BlockDistancesAvx2.h"
#include "scene/HitRecord.h"

namespace {

// Both halves measure the same four children, so the upper hits and distances are shifted down to
// share `slots`. With hits 0x52, `low` takes lane 1 and `high` lanes 0 and 2, from distances[4]
// and distances[6].
KESTONIA_AVX2 inline void takeHalves(ClosestChild& low, ClosestChild* high, unsigned hits,
                                     __m256 d, const std::uint32_t* slots) {
    alignas(32) float distances[8];
    _mm256_store_ps(distances, d);
    if ((hits & 0xfu) != 0) takeNearest(low, hits & 0xfu, distances, slots);
    if (high != nullptr && (hits >> 4) != 0) takeNearest(*high, hits >> 4, distances + 4, slots);
}

}  // namespace

// Two rays at a time, one in each half of the eight lanes.
KESTONIA_AVX2 void closestPacketWalkAvx2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                                         const Vector4* directions, std::uint32_t count,
                                         ClosestChild* out) {
    const __m256 epsilon = _mm256_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < count; r += 2) {
        // An odd ray out shares the pass with a copy of itself.
        const std::uint32_t s = r + 1 < count ? r + 1 : r;
        ClosestChild& low = out[r];
        // Null when the upper half is only the copy: with count 3, the last pass has r = s = 2.
        ClosestChild* const high = s != r ? &out[s] : nullptr;
        low = {ClosestChild::none, 0.0f};
        if (high != nullptr) *high = {ClosestChild::none, 0.0f};
        const __m256 dx = pair(directions[r].x, directions[s].x);
        const __m256 dy = pair(directions[r].y, directions[s].y);
        const __m256 dz = pair(directions[r].z, directions[s].z);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            // Repeats the four-bit mask for both rays: 0x7 becomes 0x77.
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x11u;
            __m256 d;
            if (!sphereBlockDistances(block, terms.spheres[i], lanes, dx, dy, dz, d)) continue;
            const unsigned hits =
                static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d, epsilon, _CMP_GT_OS))) &
                lanes;
            if (hits == 0) continue;
            takeHalves(low, high, hits, d, block.slot);
        }
        // Walking planes after spheres does not decide ties: takeNearest gives equal distances to
        // the lower slot.
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x11u;
            const __m256 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
            const unsigned hits =
                static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d, epsilon, _CMP_GT_OS))) &
                lanes;
            if (hits == 0) continue;
            takeHalves(low, high, hits, d, block.slot);
        }
    }
}
#endif
