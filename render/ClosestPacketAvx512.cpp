/*
 * Finds the nearest child in one family for each ray of a packet, testing four rays against a
 * block of four spheres or planes at once. Each group of rays has its results reset, then passes
 * through the sphere blocks and the plane blocks, and takeQuarters merges the hits into each ray's
 * entry of the output. The terms must have been prepared for these same blocks and the rays'
 * shared origin.
 */
#include "render/ClosestPacket.h"

// Only the functions marked are built for AVX-512, so nothing this file
// shares with others needs more than the base target.
#if defined(__x86_64__)
#include "render/BlockDistancesAvx512.h"
#include "scene/HitRecord.h"

namespace {

KESTONIA_AVX512 inline void takeQuarters(ClosestChild* rays[4], unsigned hits, __m512 d,
                                         const std::uint32_t* slots) {
    // The aligned store faults on an address that is not a multiple of 64.
    alignas(64) float distances[16];
    _mm512_store_ps(distances, d);
    for (int q = 0; q < 4; ++q) {
        // With hits = 0x0020, q = 1 gives bits = 2: the second ray met lane 1, whose distance is
        // distances[5].
        const unsigned bits = (hits >> (4 * q)) & 0xfu;
        if (bits != 0 && rays[q] != nullptr) takeNearest(*rays[q], bits, distances + 4 * q, slots);
    }
}

}  // namespace

// Four rays at a time, one in each quarter of the sixteen lanes.
KESTONIA_AVX512 void closestPacketWalkAvx512(const FamilyBlocks& blocks,
                                             const BlockOriginTerms& terms,
                                             const Vector4* directions, std::uint32_t count,
                                             ClosestChild* out) {
    const __m512 epsilon = _mm512_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < count; r += 4) {
        // Missing rays take a copy of the first one's direction; their lanes
        // are not recorded.
        std::uint32_t index[4];
        ClosestChild* rays[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            const bool real = r + k < count;
            index[k] = real ? r + k : r;
            rays[k] = real ? &out[r + k] : nullptr;
            // Reset before any block is tested, so a ray that meets nothing reports none.
            if (real) out[r + k] = {ClosestChild::none, 0.0f};
        }
        const __m512 dx = quarters(directions[index[0]].x, directions[index[1]].x,
                                   directions[index[2]].x, directions[index[3]].x);
        const __m512 dy = quarters(directions[index[0]].y, directions[index[1]].y,
                                   directions[index[2]].y, directions[index[3]].y);
        const __m512 dz = quarters(directions[index[0]].z, directions[index[1]].z,
                                   directions[index[2]].z, directions[index[3]].z);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            // Repeats the block's four-bit mask for each ray: two filled lanes, 0x3, become
            // 0x3333.
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x1111u;
            __m512 d;
            if (!sphereBlockDistances(block, terms.spheres[i], lanes, dx, dy, dz, d)) continue;
            // The ordered comparison is false for NaN, and the mask drops unfilled lanes.
            const unsigned hits = _mm512_cmp_ps_mask(d, epsilon, _CMP_GT_OS) & lanes;
            if (hits == 0) continue;
            takeQuarters(rays, hits, d, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x1111u;
            const __m512 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
            const unsigned hits = _mm512_cmp_ps_mask(d, epsilon, _CMP_GT_OS) & lanes;
            if (hits == 0) continue;
            // Planes come after all spheres whatever their list order, so the slots carry each
            // child's place in the list.
            takeQuarters(rays, hits, d, block.slot);
        }
    }
}
#endif
