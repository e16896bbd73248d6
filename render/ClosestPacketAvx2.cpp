#include "render/ClosestPacket.h"

// Only the functions marked are built for AVX2 (without FMA: the operations
// stay as written), so nothing this file shares with others needs more than
// the base target.
#if defined(__x86_64__)
#include <immintrin.h>

#include "scene/HitRecord.h"

#define KESTONIA_AVX2 __attribute__((target("avx2")))

namespace {

KESTONIA_AVX2 inline __m256 pair(float low, float high) {
    return _mm256_set_m128(_mm_set1_ps(high), _mm_set1_ps(low));
}

KESTONIA_AVX2 inline __m256 both(__m128 v) { return _mm256_set_m128(v, v); }

KESTONIA_AVX2 inline __m256 both(const float* v) { return both(_mm_load_ps(v)); }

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
    const __m256 zero = _mm256_setzero_ps();
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    const __m256 epsilon = _mm256_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < count; r += 2) {
        // An odd ray out shares the pass with a copy of itself.
        const std::uint32_t s = r + 1 < count ? r + 1 : r;
        ClosestChild& low = out[r];
        ClosestChild* const high = s != r ? &out[s] : nullptr;
        low = {ClosestChild::none, 0.0f};
        if (high != nullptr) *high = {ClosestChild::none, 0.0f};
        const __m256 dx = pair(directions[r].x, directions[s].x);
        const __m256 dy = pair(directions[r].y, directions[s].y);
        const __m256 dz = pair(directions[r].z, directions[s].z);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            const BlockOriginTerms::SphereTerms& t = terms.spheres[i];
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x11u;
            const __m256 r2 = both(block.radiusSquared);
            const __m256 L2 = both(t.centreDistanceSquared);
            const __m256 b = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(dx, both(t.vx)), _mm256_mul_ps(dy, both(t.vy))),
                _mm256_mul_ps(dz, both(t.vz)));
            const __m256 behind = _mm256_and_ps(_mm256_cmp_ps(b, zero, _CMP_LT_OS),
                                                _mm256_cmp_ps(L2, r2, _CMP_GT_OS));
            const __m256 h = _mm256_sub_ps(L2, _mm256_mul_ps(b, b));
            const __m256 miss = _mm256_or_ps(behind, _mm256_cmp_ps(h, r2, _CMP_GT_OS));
            if ((static_cast<unsigned>(_mm256_movemask_ps(miss)) & lanes) == lanes) continue;
            const __m256 root = _mm256_sqrt_ps(_mm256_sub_ps(r2, h));
            const __m256 inside = _mm256_cmp_ps(L2, r2, _CMP_LE_OS);
            const __m256 d = _mm256_andnot_ps(
                miss, _mm256_blendv_ps(_mm256_sub_ps(b, root), _mm256_add_ps(b, root), inside));
            const unsigned hits =
                static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d, epsilon, _CMP_GT_OS))) &
                lanes;
            if (hits == 0) continue;
            takeHalves(low, high, hits, d, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x11u;
            const __m256 den = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(both(block.x), dx), _mm256_mul_ps(both(block.y), dy)),
                _mm256_mul_ps(both(block.z), dz));
            const __m256 d = _mm256_andnot_ps(
                _mm256_cmp_ps(den, zero, _CMP_EQ_OQ),
                _mm256_mul_ps(both(terms.planeOffsets[i]), _mm256_div_ps(minusOne, den)));
            const unsigned hits =
                static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(d, epsilon, _CMP_GT_OS))) &
                lanes;
            if (hits == 0) continue;
            takeHalves(low, high, hits, d, block.slot);
        }
    }
}
#endif
