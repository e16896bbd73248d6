#pragma once

// The block distances of ObjectBlocks.h for four rays at once, one in each
// quarter of sixteen lanes, for the functions built for AVX-512 (without FMA:
// the operations stay as written, lane for lane the same as the four-lane
// ones).
#if defined(__x86_64__)
#include <immintrin.h>

#include "render/ObjectBlocks.h"
#include "render/SimdTarget.h"

// The zero-masking forms, whose unused source is zero rather than undefined
// (which GCC reads as uninitialised); every lane is kept.
constexpr __mmask16 everyLane = 0xffff;

// One value of each of four rays, each across a quarter of the lanes.
KESTONIA_AVX512 inline __m512 quarters(float a, float b, float c, float d) {
    return _mm512_set_ps(d, d, d, d, c, c, c, c, b, b, b, b, a, a, a, a);
}

KESTONIA_AVX512 inline __m512 all(__m128 v) { return _mm512_maskz_broadcast_f32x4(everyLane, v); }

KESTONIA_AVX512 inline __m512 all(const float* v) { return all(_mm_load_ps(v)); }

// The same from four rays' values side by side (16-byte aligned): one
// permutation instead of four broadcasts and three insertions.
KESTONIA_AVX512 inline __m512 quarters(const float* values) {
    const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    return _mm512_maskz_permutexvar_ps(everyLane, spread, all(values));
}

// `lanes` has the block's lanes in every quarter; false when they all miss.
KESTONIA_AVX512 inline bool sphereBlockDistances(const SphereBlock& block,
                                                 const BlockOriginTerms::SphereTerms& t,
                                                 unsigned lanes, __m512 dx, __m512 dy, __m512 dz,
                                                 __m512& distances) {
    const __m512 r2 = all(block.radiusSquared);
    const __m512 L2 = all(t.centreDistanceSquared);
    const __m512 b = _mm512_add_ps(
        _mm512_add_ps(_mm512_mul_ps(dx, all(t.vx)), _mm512_mul_ps(dy, all(t.vy))),
        _mm512_mul_ps(dz, all(t.vz)));
    const __mmask16 behind = _mm512_cmp_ps_mask(b, _mm512_setzero_ps(), _CMP_LT_OS) &
                             _mm512_cmp_ps_mask(L2, r2, _CMP_GT_OS);
    const __m512 h = _mm512_sub_ps(L2, _mm512_mul_ps(b, b));
    const __mmask16 miss = behind | _mm512_cmp_ps_mask(h, r2, _CMP_GT_OS);
    if ((miss & lanes) == lanes) return false;
    const __m512 root = _mm512_maskz_sqrt_ps(everyLane, _mm512_sub_ps(r2, h));
    const __mmask16 inside = _mm512_cmp_ps_mask(L2, r2, _CMP_LE_OS);
    distances = _mm512_maskz_mov_ps(
        static_cast<__mmask16>(~miss),
        _mm512_mask_blend_ps(inside, _mm512_sub_ps(b, root), _mm512_add_ps(b, root)));
    return true;
}

KESTONIA_AVX512 inline __m512 planeBlockDistances(const PlaneBlock& block, __m128 offset,
                                                  __m512 dx, __m512 dy, __m512 dz) {
    const __m512 den = _mm512_add_ps(
        _mm512_add_ps(_mm512_mul_ps(all(block.x), dx), _mm512_mul_ps(all(block.y), dy)),
        _mm512_mul_ps(all(block.z), dz));
    return _mm512_maskz_mov_ps(
        static_cast<__mmask16>(~_mm512_cmp_ps_mask(den, _mm512_setzero_ps(), _CMP_EQ_OQ)),
        _mm512_mul_ps(all(offset), _mm512_div_ps(_mm512_set1_ps(-1.0f), den)));
}
#endif
