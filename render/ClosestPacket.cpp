#include "render/ClosestPacket.h"

#include "scene/HitRecord.h"

// One ray at a time, four lanes: the base every other walk is checked against.
void closestPacketWalkSse2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                           const Vector4* directions, std::uint32_t count, ClosestChild* out) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    const __m128 epsilon = _mm_set1_ps(hitEpsilon);
    for (std::uint32_t r = 0; r < count; ++r) {
        ClosestChild& best = out[r];
        best = {ClosestChild::none, 0.0f};
        const __m128 dx = _mm_set1_ps(directions[r].x);
        const __m128 dy = _mm_set1_ps(directions[r].y);
        const __m128 dz = _mm_set1_ps(directions[r].z);
        alignas(16) float distances[4];
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            const BlockOriginTerms::SphereTerms& t = terms.spheres[i];
            const __m128 r2 = _mm_load_ps(block.radiusSquared);
            const __m128 L2 = t.centreDistanceSquared;
            const __m128 b = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, t.vx), _mm_mul_ps(dy, t.vy)),
                                        _mm_mul_ps(dz, t.vz));
            const __m128 behind = _mm_and_ps(_mm_cmplt_ps(b, zero), _mm_cmpgt_ps(L2, r2));
            const __m128 h = _mm_sub_ps(L2, _mm_mul_ps(b, b));
            const __m128 miss = _mm_or_ps(behind, _mm_cmpgt_ps(h, r2));
            if ((_mm_movemask_ps(miss) & block.lanes) == block.lanes) continue;
            const __m128 root = _mm_sqrt_ps(_mm_sub_ps(r2, h));
            const __m128 inside = _mm_cmple_ps(L2, r2);
            const __m128 d = _mm_andnot_ps(
                miss, _mm_or_ps(_mm_and_ps(inside, _mm_add_ps(b, root)),
                                _mm_andnot_ps(inside, _mm_sub_ps(b, root))));
            const int hits = _mm_movemask_ps(_mm_cmpgt_ps(d, epsilon)) & block.lanes;
            if (hits == 0) continue;
            _mm_store_ps(distances, d);
            takeNearest(best, static_cast<unsigned>(hits), distances, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const __m128 den =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(block.x), dx),
                                      _mm_mul_ps(_mm_load_ps(block.y), dy)),
                           _mm_mul_ps(_mm_load_ps(block.z), dz));
            const __m128 d = _mm_andnot_ps(
                _mm_cmpeq_ps(den, zero),
                _mm_mul_ps(terms.planeOffsets[i], _mm_div_ps(minusOne, den)));
            const int hits = _mm_movemask_ps(_mm_cmpgt_ps(d, epsilon)) & block.lanes;
            if (hits == 0) continue;
            _mm_store_ps(distances, d);
            takeNearest(best, static_cast<unsigned>(hits), distances, block.slot);
        }
    }
}

ClosestPacketWalk closestPacketWalk(SimdTarget target) {
#if defined(__x86_64__)
    switch (target) {
        case SimdTarget::Sse2: return &closestPacketWalkSse2;
        case SimdTarget::Avx2: return &closestPacketWalkAvx2;
        case SimdTarget::Avx512: return &closestPacketWalkAvx512;
    }
#endif
    (void)target;
    return &closestPacketWalkSse2;
}
