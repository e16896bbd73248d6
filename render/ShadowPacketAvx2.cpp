#include "render/ShadowPacket.h"

// Only the functions marked are built for AVX2, so nothing this file shares
// with others needs more than the base target.
#if defined(__x86_64__)
#include <bit>

#include "render/BlockDistancesAvx2.h"
#include "scene/HitRecord.h"

namespace {

// The lanes of the low ray into `low`, of the high one into `high`.
KESTONIA_AVX2 inline void record(ShadowCrossings& low, ShadowCrossings* high, int hits,
                                 __m256 d, const std::uint32_t* slots, int lanes) {
    alignas(32) float distances[8];
    _mm256_store_ps(distances, d);
    for (int bits = hits & lanes; bits != 0; bits &= bits - 1) {
        const int lane = std::countr_zero(static_cast<unsigned>(bits));
        low.crossed |= std::uint64_t{1} << slots[lane];
        low.distances[slots[lane]] = distances[lane];
    }
    if (high == nullptr) return;
    for (int bits = (hits >> 4) & lanes; bits != 0; bits &= bits - 1) {
        const int lane = std::countr_zero(static_cast<unsigned>(bits));
        high->crossed |= std::uint64_t{1} << slots[lane];
        high->distances[slots[lane]] = distances[4 + lane];
    }
}

}  // namespace

// Two rays at a time, one in each half of the eight lanes.
KESTONIA_AVX2 void shadowPacketWalkAvx2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                                        const Vector4* directions, const float* limits,
                                        std::uint32_t count, ShadowCrossings* out) {
    const __m256 epsilon = _mm256_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < count; r += 2) {
        // An odd ray out shares the pass with a copy of itself.
        const std::uint32_t s = r + 1 < count ? r + 1 : r;
        ShadowCrossings& low = out[r];
        ShadowCrossings* const high = s != r ? &out[s] : nullptr;
        low.crossed = 0;
        if (high != nullptr) high->crossed = 0;
        const __m256 dx = pair(directions[r].x, directions[s].x);
        const __m256 dy = pair(directions[r].y, directions[s].y);
        const __m256 dz = pair(directions[r].z, directions[s].z);
        const __m256 limit = pair(limits[r], limits[s]);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            const int lanes = block.lanes | (block.lanes << 4);
            __m256 d;
            if (!sphereBlockDistances(block, terms.spheres[i], static_cast<unsigned>(lanes), dx, dy,
                                      dz, d)) {
                continue;
            }
            const int hits = _mm256_movemask_ps(_mm256_and_ps(
                _mm256_cmp_ps(epsilon, d, _CMP_LT_OS), _mm256_cmp_ps(d, limit, _CMP_LT_OS)));
            if ((hits & lanes) == 0) continue;
            record(low, high, hits, d, block.slot, block.lanes);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const __m256 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
            const int hits = _mm256_movemask_ps(_mm256_and_ps(
                _mm256_cmp_ps(epsilon, d, _CMP_LT_OS), _mm256_cmp_ps(d, limit, _CMP_LT_OS)));
            const int lanes = block.lanes | (block.lanes << 4);
            if ((hits & lanes) == 0) continue;
            record(low, high, hits, d, block.slot, block.lanes);
        }
    }
}
#endif
