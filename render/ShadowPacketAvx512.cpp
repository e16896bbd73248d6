/*
 * Walks a family's sphere and plane blocks once for all four shadow rays, each block's four lanes
 * repeated in every quarter of a 512-bit register. The active rays are first turned into a
 * sixteen-bit lane mask and their crossed bits cleared; each block's hits are then cut to that
 * mask and filed by record under ray and child slot.
 */
#include "render/ShadowPacket.h"

// Only the functions marked are built for AVX-512, so nothing this file
// shares with others needs more than the base target.
#if defined(__x86_64__)
#include <bit>

#include "render/BlockDistancesAvx512.h"
#include "scene/HitRecord.h"

namespace {

// The lane number holds both indices: lane 6 is ray 6 / 4 = 1 and block lane 6 % 4 = 2. There is
// no check for unwalked rays here, so hits must already be masked.
KESTONIA_AVX512 inline void record(ShadowCrossings* out, unsigned hits, __m512 d,
                                   const std::uint32_t* slots) {
    alignas(64) float distances[16];
    _mm512_store_ps(distances, d);
    for (; hits != 0; hits &= hits - 1) {
        const int lane = std::countr_zero(hits);
        ShadowCrossings& ray = out[lane / 4];
        const std::uint32_t slot = slots[lane % 4];
        ray.crossed |= std::uint64_t{1} << slot;
        ray.distances[slot] = distances[lane];
    }
}

}  // namespace

// Four rays at once, one in each quarter of the sixteen lanes.
KESTONIA_AVX512 void shadowPacketWalkAvx512(const FamilyBlocks& blocks,
                                            const BlockOriginTerms& terms, const ShadowRays& rays,
                                            ShadowCrossings* out) {
    static_assert(shadowPacketSize == 4);
    const __m512 epsilon = _mm512_set1_ps(hitEpsilon);
    // The lanes of the rays to walk; the others' are not recorded.
    unsigned walked = 0;
    for (unsigned active = rays.active; active != 0; active &= active - 1) {
        const int r = std::countr_zero(active);
        // Four bits per ray: active 0b0101 gives walked 0x0f0f.
        walked |= 0xfu << (4 * r);
        out[r].crossed = 0;
    }
    const __m512 dx = quarters(rays.x);
    const __m512 dy = quarters(rays.y);
    const __m512 dz = quarters(rays.z);
    const __m512 limit = quarters(rays.limit);
    for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
        const SphereBlock& block = blocks.spheres[i];
        // Multiplying copies the four-bit mask into each quarter: 0x3 becomes 0x3333, and with
        // walked 0x0f0f leaves 0x0303. A mask wider than four bits would spill into the next ray's
        // lanes.
        const unsigned lanes = block.lanes * 0x1111u & walked;
        __m512 d;
        if (!sphereBlockDistances(block, terms.spheres[i], lanes, dx, dy, dz, d)) continue;
        // Masking with lanes keeps inactive rays' entries in out untouched, as their crossed bits
        // were never cleared.
        const unsigned hits = _mm512_cmp_ps_mask(epsilon, d, _CMP_LT_OS) &
                              _mm512_cmp_ps_mask(d, limit, _CMP_LT_OS) & lanes;
        if (hits == 0) continue;
        record(out, hits, d, block.slot);
    }
    for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
        const PlaneBlock& block = blocks.planes[i];
        const unsigned lanes = block.lanes * 0x1111u & walked;
        const __m512 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
        const unsigned hits = _mm512_cmp_ps_mask(epsilon, d, _CMP_LT_OS) &
                              _mm512_cmp_ps_mask(d, limit, _CMP_LT_OS) & lanes;
        if (hits == 0) continue;
        record(out, hits, d, block.slot);
    }
}
#endif
