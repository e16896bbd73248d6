#include "render/ClosestPacket.h"

// Only the functions marked are built for AVX-512 (without FMA: the
// operations stay as written), so nothing this file shares with others needs
// more than the base target.
#if defined(__x86_64__)
#include <immintrin.h>

#include "scene/HitRecord.h"

#define KESTONIA_AVX512 __attribute__((target("avx512f")))

namespace {

constexpr __mmask16 everyLane = 0xffff;

KESTONIA_AVX512 inline __m512 quarters(float a, float b, float c, float d) {
    return _mm512_set_ps(d, d, d, d, c, c, c, c, b, b, b, b, a, a, a, a);
}

// The zero-masking form, whose unused source is zero rather than undefined.
KESTONIA_AVX512 inline __m512 all(__m128 v) { return _mm512_maskz_broadcast_f32x4(everyLane, v); }

KESTONIA_AVX512 inline __m512 all(const float* v) { return all(_mm_load_ps(v)); }

KESTONIA_AVX512 inline void takeQuarters(ClosestChild* rays[4], unsigned hits, __m512 d,
                                         const std::uint32_t* slots) {
    alignas(64) float distances[16];
    _mm512_store_ps(distances, d);
    for (int q = 0; q < 4; ++q) {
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
    const __m512 zero = _mm512_setzero_ps();
    const __m512 minusOne = _mm512_set1_ps(-1.0f);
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
            const BlockOriginTerms::SphereTerms& t = terms.spheres[i];
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x1111u;
            const __m512 r2 = all(block.radiusSquared);
            const __m512 L2 = all(t.centreDistanceSquared);
            const __m512 b = _mm512_add_ps(
                _mm512_add_ps(_mm512_mul_ps(dx, all(t.vx)), _mm512_mul_ps(dy, all(t.vy))),
                _mm512_mul_ps(dz, all(t.vz)));
            const __mmask16 behind = _mm512_cmp_ps_mask(b, zero, _CMP_LT_OS) &
                                     _mm512_cmp_ps_mask(L2, r2, _CMP_GT_OS);
            const __m512 h = _mm512_sub_ps(L2, _mm512_mul_ps(b, b));
            const __mmask16 miss = behind | _mm512_cmp_ps_mask(h, r2, _CMP_GT_OS);
            if ((miss & lanes) == lanes) continue;
            const __m512 root = _mm512_maskz_sqrt_ps(everyLane, _mm512_sub_ps(r2, h));
            const __mmask16 inside = _mm512_cmp_ps_mask(L2, r2, _CMP_LE_OS);
            const __m512 d = _mm512_maskz_mov_ps(
                static_cast<__mmask16>(~miss),
                _mm512_mask_blend_ps(inside, _mm512_sub_ps(b, root), _mm512_add_ps(b, root)));
            const unsigned hits = _mm512_cmp_ps_mask(d, epsilon, _CMP_GT_OS) & lanes;
            if (hits == 0) continue;
            takeQuarters(rays, hits, d, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned lanes = static_cast<unsigned>(block.lanes) * 0x1111u;
            const __m512 den = _mm512_add_ps(
                _mm512_add_ps(_mm512_mul_ps(all(block.x), dx), _mm512_mul_ps(all(block.y), dy)),
                _mm512_mul_ps(all(block.z), dz));
            const __m512 d = _mm512_maskz_mov_ps(
                static_cast<__mmask16>(~_mm512_cmp_ps_mask(den, zero, _CMP_EQ_OQ)),
                _mm512_mul_ps(all(terms.planeOffsets[i]), _mm512_div_ps(minusOne, den)));
            const unsigned hits = _mm512_cmp_ps_mask(d, epsilon, _CMP_GT_OS) & lanes;
            if (hits == 0) continue;
            takeQuarters(rays, hits, d, block.slot);
        }
    }
}
#endif
