#include "render/ClosestPacket.h"

#include "scene/HitRecord.h"

// One ray at a time, four lanes: the base every other walk is checked against.
void closestPacketWalkSse2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                           const Vector4* directions, std::uint32_t count, ClosestChild* out) {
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
            __m128 d;
            if (!sphereBlockDistances(block, terms.spheres[i], dx, dy, dz, d)) continue;
            const int hits = _mm_movemask_ps(_mm_cmpgt_ps(d, epsilon)) & block.lanes;
            if (hits == 0) continue;
            _mm_store_ps(distances, d);
            takeNearest(best, static_cast<unsigned>(hits), distances, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const __m128 d = planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz);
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
