#include "render/RowFill.h"

// Only the functions marked are built for AVX2, so nothing this file shares
// with others needs more than the base target.
#if defined(__x86_64__)
#include <immintrin.h>

#include "render/Interpolation.h"

namespace {

// A record is two registers of the same layout: a colour in lanes 0 to 3, an
// object in 4 and 5, u and v in 6 and 7 (the first one the record's own, the
// second its secondary's).
struct Halves {
    __m256 first, second;
};

KESTONIA_AVX2 inline Halves load(const SampleRecord& s) {
    const float* p = &s.color.r;
    return {_mm256_load_ps(p), _mm256_load_ps(p + 8)};
}

// The colours' r, g and b and the coordinates, which are averaged; the
// others are zeroed first, so that no pointer's bits go through the arithmetic.
KESTONIA_AVX2 inline __m256 meanLanes(__m256 v) {
    const __m256 mask = _mm256_castsi256_ps(_mm256_setr_epi32(-1, -1, -1, 0, 0, 0, -1, -1));
    return _mm256_and_ps(v, mask);
}

// The object lanes from `objects`, the colour's fourth from `old`, the rest from `mean`.
KESTONIA_AVX2 inline __m256 filled(__m256 mean, __m256 objects, __m256 old) {
    return _mm256_blend_ps(_mm256_blend_ps(mean, objects, 0x30), old, 0x08);
}

// colorDifference: (|dr| + |dg|) + |db|.
KESTONIA_AVX2 inline float colorDifference(const Halves& a, const Halves& b) {
    const __m128 d = _mm_andnot_ps(
        _mm_set1_ps(-0.0f),
        _mm_sub_ps(_mm256_castps256_ps128(a.first), _mm256_castps256_ps128(b.first)));
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(d, _mm_shuffle_ps(d, d, 1)), _mm_movehl_ps(d, d)));
}

// Both objects' pointers equal (64-bit lane 2 of each half).
KESTONIA_AVX2 inline __m256i objectsEqual(const Halves& a, const Halves& b) {
    return _mm256_and_si256(
        _mm256_cmpeq_epi64(_mm256_castps_si256(a.first), _mm256_castps_si256(b.first)),
        _mm256_cmpeq_epi64(_mm256_castps_si256(a.second), _mm256_castps_si256(b.second)));
}

KESTONIA_AVX2 inline bool allEqual(__m256i equal) {
    return (_mm256_movemask_pd(_mm256_castsi256_pd(equal)) & 4) != 0;
}

KESTONIA_AVX2 inline void store(SampleRecord& s, __m256 first, __m256 second) {
    float* p = &s.color.r;
    _mm256_store_ps(p, first);
    _mm256_store_ps(p + 8, second);
}

}  // namespace

KESTONIA_AVX2 std::uint64_t fillMidpointsAvx2(const SampleRecord* a, const SampleRecord* b,
                                              SampleRecord* target, std::size_t stride,
                                              std::uint32_t count) {
    const __m256 half = _mm256_set1_ps(0.5f);
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        const Halves va = load(a[i]);
        const Halves vb = load(b[i]);
        if (colorDifference(va, vb) < agreementThreshold && allEqual(objectsEqual(va, vb))) {
            // The objects are a's.
            const Halves old = load(target[i]);
            const __m256 first = _mm256_mul_ps(
                _mm256_add_ps(meanLanes(va.first), meanLanes(vb.first)), half);
            const __m256 second = _mm256_mul_ps(
                _mm256_add_ps(meanLanes(va.second), meanLanes(vb.second)), half);
            store(target[i], filled(first, va.first, old.first),
                  filled(second, va.second, old.second));
        } else {
            traced |= std::uint64_t{1} << k;
        }
    }
    return traced;
}

namespace {

// mean4: (((l + r) + u) + d) x 0.25.
KESTONIA_AVX2 inline __m256 mean4(__m256 l, __m256 r, __m256 u, __m256 d) {
    const __m256 sum = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(meanLanes(l), meanLanes(r)), meanLanes(u)), meanLanes(d));
    return _mm256_mul_ps(sum, _mm256_set1_ps(0.25f));
}

}  // namespace

KESTONIA_AVX2 std::uint64_t fillCentresAvx2(const SampleRecord* left, const SampleRecord* right,
                                            const SampleRecord* above, const SampleRecord* below,
                                            SampleRecord* target, std::size_t stride,
                                            std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        const Halves l = load(left[i]);
        const Halves r = load(right[i]);
        const Halves u = load(above[i]);
        const Halves d = load(below[i]);
        if (colorDifference(l, r) < agreementThreshold &&
            colorDifference(u, d) < agreementThreshold &&
            allEqual(_mm256_and_si256(_mm256_and_si256(objectsEqual(l, r), objectsEqual(l, u)),
                                      objectsEqual(l, d)))) {
            // The objects are the left one's.
            const Halves old = load(target[i]);
            store(target[i], filled(mean4(l.first, r.first, u.first, d.first), l.first, old.first),
                  filled(mean4(l.second, r.second, u.second, d.second), l.second, old.second));
        } else {
            traced |= std::uint64_t{1} << k;
        }
    }
    return traced;
}
#endif
