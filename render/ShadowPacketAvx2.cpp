#include "render/ShadowPacket.h"

// Only the functions marked are built for AVX2 (without FMA: the operations
// stay as written), so nothing this file shares with others needs more than
// the base target.
#if defined(__x86_64__)
#include <immintrin.h>

#include <bit>

#include "scene/HitRecord.h"

#define KESTONIA_AVX2 __attribute__((target("avx2")))

namespace {

KESTONIA_AVX2 inline __m256 pair(float low, float high) {
    return _mm256_set_m128(_mm_set1_ps(high), _mm_set1_ps(low));
}

KESTONIA_AVX2 inline __m256 both(__m128 v) { return _mm256_set_m128(v, v); }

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
    const __m256 zero = _mm256_setzero_ps();
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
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
            const BlockOriginTerms::SphereTerms& t = terms.spheres[i];
            const __m256 r2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(block.radiusSquared));
            const __m256 L2 = both(t.centreDistanceSquared);
            const __m256 vx = both(t.vx), vy = both(t.vy), vz = both(t.vz);
            const __m256 b = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(dx, vx), _mm256_mul_ps(dy, vy)), _mm256_mul_ps(dz, vz));
            const __m256 behind = _mm256_and_ps(_mm256_cmp_ps(b, zero, _CMP_LT_OS),
                                                _mm256_cmp_ps(L2, r2, _CMP_GT_OS));
            const __m256 h = _mm256_sub_ps(L2, _mm256_mul_ps(b, b));
            const __m256 miss = _mm256_or_ps(behind, _mm256_cmp_ps(h, r2, _CMP_GT_OS));
            const int lanes = block.lanes | (block.lanes << 4);
            if ((_mm256_movemask_ps(miss) & lanes) == lanes) continue;
            const __m256 root = _mm256_sqrt_ps(_mm256_sub_ps(r2, h));
            const __m256 inside = _mm256_cmp_ps(L2, r2, _CMP_LE_OS);
            const __m256 d = _mm256_andnot_ps(
                miss, _mm256_blendv_ps(_mm256_sub_ps(b, root), _mm256_add_ps(b, root), inside));
            const int hits = _mm256_movemask_ps(_mm256_and_ps(
                _mm256_cmp_ps(epsilon, d, _CMP_LT_OS), _mm256_cmp_ps(d, limit, _CMP_LT_OS)));
            if ((hits & lanes) == 0) continue;
            record(low, high, hits, d, block.slot, block.lanes);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const __m256 px = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(block.x));
            const __m256 py = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(block.y));
            const __m256 pz = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(block.z));
            const __m256 den = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(px, dx), _mm256_mul_ps(py, dy)), _mm256_mul_ps(pz, dz));
            const __m256 d = _mm256_andnot_ps(
                _mm256_cmp_ps(den, zero, _CMP_EQ_OQ),
                _mm256_mul_ps(both(terms.planeOffsets[i]), _mm256_div_ps(minusOne, den)));
            const int hits = _mm256_movemask_ps(_mm256_and_ps(
                _mm256_cmp_ps(epsilon, d, _CMP_LT_OS), _mm256_cmp_ps(d, limit, _CMP_LT_OS)));
            const int lanes = block.lanes | (block.lanes << 4);
            if ((hits & lanes) == 0) continue;
            record(low, high, hits, d, block.slot, block.lanes);
        }
    }
}
#endif
