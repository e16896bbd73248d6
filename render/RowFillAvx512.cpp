#include "render/RowFill.h"

// Only the functions marked are built for AVX-512, so nothing this file
// shares with others needs more than the base target.
#if defined(__x86_64__)
#include <immintrin.h>

#include "render/Interpolation.h"

namespace {

// A record is one register: its colour in lanes 0 to 3, its object in 4 and
// 5, u and v in 6 and 7, and the secondary's the same from lane 8.
// The colours' r, g and b and the coordinates are averaged; only those lanes
// are computed, so that no pointer's bits go through the arithmetic.
constexpr __mmask16 meanLanes = 0xc7c7;
// Everything but the colours' fourth components, which the fills leave alone.
constexpr __mmask16 filledLanes = 0xf7f7;
// The two object pointers, as 64-bit lanes.
constexpr __mmask8 objectWords = 0x44;

KESTONIA_AVX512 inline __m512 load(const SampleRecord& s) { return _mm512_load_ps(&s); }

// The record's colour. The zero-masking extraction, whose unused source is
// zero rather than undefined (which GCC reads as uninitialised).
KESTONIA_AVX512 inline __m128 colorOf(__m512 v) { return _mm512_maskz_extractf32x4_ps(0xf, v, 0); }

// colorDifference: (|dr| + |dg|) + |db|.
KESTONIA_AVX512 inline float colorDifference(__m512 a, __m512 b) {
    const __m128 d = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(colorOf(a), colorOf(b)));
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(d, _mm_shuffle_ps(d, d, 1)), _mm_movehl_ps(d, d)));
}

KESTONIA_AVX512 inline bool sameObjects(__m512 a, __m512 b) {
    return _mm512_mask_cmpeq_epi64_mask(objectWords, _mm512_castps_si512(a),
                                        _mm512_castps_si512(b)) == objectWords;
}

}  // namespace

KESTONIA_AVX512 std::uint64_t fillMidpointsAvx512(const SampleRecord* a, const SampleRecord* b,
                                                  SampleRecord* target, std::size_t stride,
                                                  std::uint32_t count) {
    const __m512 half = _mm512_set1_ps(0.5f);
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        const __m512 va = load(a[i]);
        const __m512 vb = load(b[i]);
        if (colorDifference(va, vb) < agreementThreshold && sameObjects(va, vb)) {
            // The objects are a's.
            const __m512 mean =
                _mm512_mask_mul_ps(va, meanLanes, _mm512_maskz_add_ps(meanLanes, va, vb), half);
            _mm512_mask_store_ps(&target[i], filledLanes, mean);
        } else {
            traced |= std::uint64_t{1} << k;
        }
    }
    return traced;
}

KESTONIA_AVX512 std::uint64_t fillCentresAvx512(const SampleRecord* left, const SampleRecord* right,
                                                const SampleRecord* above,
                                                const SampleRecord* below, SampleRecord* target,
                                                std::size_t stride, std::uint32_t count) {
    const __m512 quarter = _mm512_set1_ps(0.25f);
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        const __m512 l = load(left[i]);
        const __m512 r = load(right[i]);
        const __m512 u = load(above[i]);
        const __m512 d = load(below[i]);
        if (colorDifference(l, r) < agreementThreshold &&
            colorDifference(u, d) < agreementThreshold && sameObjects(l, r) &&
            sameObjects(l, u) && sameObjects(l, d)) {
            // mean4: (((l + r) + u) + d) x 0.25; the objects are the left one's.
            __m512 sum = _mm512_maskz_add_ps(meanLanes, l, r);
            sum = _mm512_maskz_add_ps(meanLanes, sum, u);
            sum = _mm512_maskz_add_ps(meanLanes, sum, d);
            _mm512_mask_store_ps(&target[i], filledLanes,
                                 _mm512_mask_mul_ps(l, meanLanes, sum, quarter));
        } else {
            traced |= std::uint64_t{1} << k;
        }
    }
    return traced;
}
#endif
