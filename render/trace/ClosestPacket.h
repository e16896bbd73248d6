#pragma once

#include <cstdint>

#include "core/Maths.h"
#include "render/simd/KernelTargets.h"
#include "render/trace/ObjectBlocks.h"

// Up to this many camera rays (which share their origin) look for their
// nearest child of a family together, as the shadow rays of a point do.
inline constexpr std::uint32_t closestPacketSize = 16;

// The nearest child one ray meets beyond the hit threshold: its place in the
// family (none when it meets none) and its distance.
struct ClosestChild {
    static constexpr std::uint32_t none = 0xffffffffu;
    std::uint32_t slot;
    float distance;
};

// For each of the `count` rays (1 to closestPacketSize) leaving the point the
// terms were prepared for, in the unit directions given, the nearest child:
// of two equally near the earlier in the family. A ray to each quarter of the
// lanes, each lane the same operations, so the same bits on every target; the
// flat scene takes the base one for a single ray.
using ClosestPacketWalk = void (*)(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                                   const Vector4* directions, std::uint32_t count,
                                   ClosestChild* out);

KESTONIA_KERNEL_FOR_EACH_TARGET(void closestPacketWalk(const FamilyBlocks& blocks,
                                                       const BlockOriginTerms& terms,
                                                       const Vector4* directions,
                                                       std::uint32_t count, ClosestChild* out);)

// The walk built for the target, which this processor must run.
inline ClosestPacketWalk closestPacketWalk(SimdTarget target) {
    return KESTONIA_KERNEL(target, closestPacketWalk);
}

// The nearest of a block's hit lanes, taken into `best` by the rule of the
// walk entry by entry: nearer, or as near and earlier in the family.
inline void takeNearest(ClosestChild& best, unsigned hits, const float* distances,
                        const std::uint32_t* slots) {
    for (; hits != 0; hits &= hits - 1) {
        const int lane = __builtin_ctz(hits);
        const float distance = distances[lane];
        if (best.slot == ClosestChild::none || distance < best.distance ||
            (distance == best.distance && slots[lane] < best.slot)) {
            best.distance = distance;
            best.slot = slots[lane];
        }
    }
}
