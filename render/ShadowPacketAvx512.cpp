#include "render/ShadowPacket.h"

// Only the functions marked are built for AVX-512, so nothing this file
// shares with others needs more than the base target.
#if defined(__x86_64__)
#include <bit>

#include "render/BlockDistancesAvx512.h"
#include "scene/HitRecord.h"

namespace {

KESTONIA_AVX512 inline void record(ShadowCrossings* rays[4], unsigned hits, __m512 d,
                                   const std::uint32_t* slots) {
    alignas(64) float distances[16];
    _mm512_store_ps(distances, d);
    for (; hits != 0; hits &= hits - 1) {
        const int lane = std::countr_zero(hits);
        ShadowCrossings* const ray = rays[lane / 4];
        if (ray == nullptr) continue;
        const std::uint32_t slot = slots[lane % 4];
        ray->crossed |= std::uint64_t{1} << slot;
        ray->distances[slot] = distances[lane];
    }
}

}  // namespace

// Four rays at a time, one in each quarter of the sixteen lanes.
KESTONIA_AVX512 void shadowPacketWalkAvx512(const FamilyBlocks& blocks,
                                            const BlockOriginTerms& terms,
                                            const Vector4* directions, const float* limits,
                                            std::uint32_t count, ShadowCrossings* out) {
    const __m512 epsilon = _mm512_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < count; r += 4) {
        // Missing rays take a copy of the first one's values; their lanes are
        // not recorded.
        std::uint32_t index[4];
        ShadowCrossings* rays[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            const bool real = r + k < count;
            index[k] = real ? r + k : r;
            rays[k] = real ? &out[r + k] : nullptr;
            if (real) out[r + k].crossed = 0;
        }
        const __m512 dx = quarters(directions[index[0]].x, directions[index[1]].x,
                                   directions[index[2]].x, directions[index[3]].x);
        const __m512 dy = quarters(directions[index[0]].y, directions[index[1]].y,
                                   directions[index[2]].y, directions[index[3]].y);
        const __m512 dz = quarters(directions[index[0]].z, directions[index[1]].z,
                                   directions[index[2]].z, directions[index[3]].z);
        const __m512 limit =
            quarters(limits[index[0]], limits[index[1]], limits[index[2]], limits[index[3]]);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            const unsigned lanes = block.lanes * 0x1111u;
            __m512 d;
            if (!sphereBlockDistances(block, terms.spheres[i], lanes, dx, dy, dz, d)) continue;
            const unsigned hits = _mm512_cmp_ps_mask(epsilon, d, _CMP_LT_OS) &
                                  _mm512_cmp_ps_mask(d, limit, _CMP_LT_OS) & lanes;
            if (hits == 0) continue;
            record(rays, hits, d, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned lanes = block.lanes * 0x1111u;
            const __m512 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
            const unsigned hits = _mm512_cmp_ps_mask(epsilon, d, _CMP_LT_OS) &
                                  _mm512_cmp_ps_mask(d, limit, _CMP_LT_OS) & lanes;
            if (hits == 0) continue;
            record(rays, hits, d, block.slot);
        }
    }
}
#endif
