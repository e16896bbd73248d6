/*
 * Finds the children each active shadow ray crosses, one ray at a time in four lanes, and picks
 * the walk for a target. The walk clears a ray's crossed bits, then forEachBlock passes distances
 * to a lambda, which filters them and has record file the rest by child slot.
 */
#include "render/ShadowPacket.h"

#include <bit>

#include "scene/HitRecord.h"

namespace {

// Clearing the lowest set bit each turn visits just the hit lanes: with hits 0b0101 and slots[2] =
// 9, lane 2 sets bit 9 and distances[9]. Slots must stay below 64, the width of crossed.
void record(ShadowCrossings& out, int hits, const float* distances, const std::uint32_t* slots) {
    for (; hits != 0; hits &= hits - 1) {
        const int lane = std::countr_zero(static_cast<unsigned>(hits));
        out.crossed |= std::uint64_t{1} << slots[lane];
        out.distances[slots[lane]] = distances[lane];
    }
}

}  // namespace

// One ray at a time, four lanes: the base every other walk is checked against.
void shadowPacketWalkSse2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                          const ShadowRays& rays, ShadowCrossings* out) {
    const __m128 epsilon = _mm_set1_ps(hitEpsilon);
    for (unsigned active = rays.active; active != 0; active &= active - 1) {
        const int r = std::countr_zero(active);
        ShadowCrossings& crossings = out[r];
        crossings.crossed = 0;
        const __m128 dx = _mm_set1_ps(rays.x[r]);
        const __m128 dy = _mm_set1_ps(rays.y[r]);
        const __m128 dz = _mm_set1_ps(rays.z[r]);
        const __m128 limit = _mm_set1_ps(rays.limit[r]);
        // A block's lanes crossed between the offset and the light.
        const auto take = [&](__m128 d, int lanes, const std::uint32_t* slots) {
            // Both compares are strict and false for NaN, so such a lane is no crossing.
            const int hits =
                _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(epsilon, d), _mm_cmplt_ps(d, limit))) &
                lanes;
            if (hits == 0) return;
            alignas(16) float distances[4];
            _mm_store_ps(distances, d);
            record(crossings, hits, distances, slots);
        };
        forEachBlock(blocks, terms, dx, dy, dz, take);
    }
}

ShadowPacketWalk shadowPacketWalk(SimdTarget target) {
#if defined(__x86_64__)
    switch (target) {
        case SimdTarget::Sse2: return &shadowPacketWalkSse2;
        case SimdTarget::Avx2: return &shadowPacketWalkAvx2;
        case SimdTarget::Avx512: return &shadowPacketWalkAvx512;
    }
#endif
    (void)target;
    // Builds for other processors end here whatever the target.
    return &shadowPacketWalkSse2;
}
