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
        // A block's lanes hit beyond the offset, nearer than the best so far.
        const auto take = [&](__m128 d, int lanes, const std::uint32_t* slots) {
            const int hits = _mm_movemask_ps(_mm_cmpgt_ps(d, epsilon)) & lanes;
            if (hits == 0) return;
            alignas(16) float distances[4];
            _mm_store_ps(distances, d);
            takeNearest(best, static_cast<unsigned>(hits), distances, slots);
        };
        forEachBlock(blocks, terms, dx, dy, dz, take);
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
