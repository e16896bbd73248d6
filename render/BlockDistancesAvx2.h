#pragma once

// The block distances of ObjectBlocks.h for two rays at once, one in each
// half of eight lanes, for the functions built for AVX2 (without FMA: the
// operations stay as written, lane for lane the same as the four-lane ones).
#if defined(__x86_64__)
#include <immintrin.h>

#include "render/ObjectBlocks.h"
#include "render/SimdTarget.h"

KESTONIA_AVX2 inline __m256 pair(float low, float high) {
    return _mm256_set_m128(_mm_set1_ps(high), _mm_set1_ps(low));
}

KESTONIA_AVX2 inline __m256 both(__m128 v) { return _mm256_set_m128(v, v); }

KESTONIA_AVX2 inline __m256 both(const float* v) { return both(_mm_load_ps(v)); }

// `lanes` has the block's lanes in both halves; false when they all miss.
KESTONIA_AVX2 inline bool sphereBlockDistances(const SphereBlock& block,
                                               const BlockOriginTerms::SphereTerms& t,
                                               unsigned lanes, __m256 dx, __m256 dy, __m256 dz,
                                               __m256& distances) {
    const __m256 r2 = both(block.radiusSquared);
    const __m256 L2 = both(t.centreDistanceSquared);
    const __m256 b = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(dx, both(t.vx)), _mm256_mul_ps(dy, both(t.vy))),
        _mm256_mul_ps(dz, both(t.vz)));
    const __m256 behind = _mm256_and_ps(_mm256_cmp_ps(b, _mm256_setzero_ps(), _CMP_LT_OS),
                                        _mm256_cmp_ps(L2, r2, _CMP_GT_OS));
    const __m256 h = _mm256_sub_ps(L2, _mm256_mul_ps(b, b));
    const __m256 miss = _mm256_or_ps(behind, _mm256_cmp_ps(h, r2, _CMP_GT_OS));
    if ((static_cast<unsigned>(_mm256_movemask_ps(miss)) & lanes) == lanes) return false;
    const __m256 root = _mm256_sqrt_ps(_mm256_sub_ps(r2, h));
    const __m256 inside = _mm256_cmp_ps(L2, r2, _CMP_LE_OS);
    distances = _mm256_andnot_ps(
        miss, _mm256_blendv_ps(_mm256_sub_ps(b, root), _mm256_add_ps(b, root), inside));
    return true;
}

KESTONIA_AVX2 inline __m256 planeBlockDistances(const PlaneBlock& block, __m128 offset, __m256 dx,
                                                __m256 dy, __m256 dz) {
    const __m256 den = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(both(block.x), dx), _mm256_mul_ps(both(block.y), dy)),
        _mm256_mul_ps(both(block.z), dz));
    return _mm256_andnot_ps(
        _mm256_cmp_ps(den, _mm256_setzero_ps(), _CMP_EQ_OQ),
        _mm256_mul_ps(both(offset), _mm256_div_ps(_mm256_set1_ps(-1.0f), den)));
}
#endif
