#pragma once

#include <cstdint>

#include "core/Maths.h"
#include "render/simd/KernelTargets.h"
#include "render/trace/ObjectBlocks.h"

// Up to this many shadow rays of one point go through a family's blocks
// together, sharing the walk's set-up: as many lanes as the widest target has
// (four rays of four blocks' lanes each in 512 bits).
inline constexpr std::uint32_t shadowPacketSize = 4;

// Which children of a family one shadow ray crosses before its light, and
// where.
struct ShadowCrossings {
    // A bit per child, by its place in the family.
    std::uint64_t crossed;
    // Only those of the crossed children are written.
    float distances[maxBlockChildren];
};

// Up to shadowPacketSize rays from one point, structure of arrays, as the
// shader works out a point's lights: unit directions and how far each goes.
// Every lane holds a ray, whether it is to be walked or not.
struct ShadowRays {
    alignas(16) float x[shadowPacketSize];
    alignas(16) float y[shadowPacketSize];
    alignas(16) float z[shadowPacketSize];
    alignas(16) float w[shadowPacketSize];
    alignas(16) float limit[shadowPacketSize];
    // A bit per ray to walk, from bit 0.
    unsigned active;

    Vector4 direction(std::uint32_t i) const { return {x[i], y[i], z[i], w[i]}; }
};

// For each active ray leaving the point the terms were prepared for, the
// children it crosses between the hit threshold and its limit, into out[i];
// the others' crossings are left alone. A ray to each quarter of the lanes
// (one on the base target, two on AVX2, four on AVX-512), each lane the same
// operations, so the same bits on every target; the flat scene takes the
// base one for a single ray.
using ShadowPacketWalk = void (*)(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                                  const ShadowRays& rays, ShadowCrossings* out);

KESTONIA_KERNEL_FOR_EACH_TARGET(void shadowPacketWalk(const FamilyBlocks& blocks,
                                                      const BlockOriginTerms& terms,
                                                      const ShadowRays& rays,
                                                      ShadowCrossings* out);)

// The walk built for the target, which this processor must run.
inline ShadowPacketWalk shadowPacketWalk(SimdTarget target) {
    return KESTONIA_KERNEL(target, shadowPacketWalk);
}
