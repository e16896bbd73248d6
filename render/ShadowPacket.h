#pragma once

#include <cstdint>

#include "core/Maths.h"
#include "render/ObjectBlocks.h"
#include "render/SimdTarget.h"

// Up to this many shadow rays of one point go through a family's blocks
// together, sharing the walk's set-up: as many lanes as the widest target has
// (four rays of four blocks' lanes each in 512 bits).
inline constexpr std::uint32_t shadowPacketSize = 4;

// Which children of a family one shadow ray crosses before its light, and where.
struct ShadowCrossings {
    // A bit per child, by its place in the family.
    std::uint64_t crossed;
    // Only those of the crossed children are written.
    float distances[maxBlockChildren];
};

// For each of the `count` rays (1 to shadowPacketSize) leaving the point the
// terms were prepared for, in the unit directions given, the children it
// crosses between the hit threshold and its limit. Lane for lane the same
// operations as the four-lane walk, which the flat scene also takes for a
// single ray, so the same bits on every target.
using ShadowPacketWalk = void (*)(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                                  const Vector4* directions, const float* limits,
                                  std::uint32_t count, ShadowCrossings* out);

// The walk built for the target, which this processor must run.
ShadowPacketWalk shadowPacketWalk(SimdTarget target);

// Each target's own walk; the wide ones exist only in x86 builds.
void shadowPacketWalkSse2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                          const Vector4* directions, const float* limits, std::uint32_t count,
                          ShadowCrossings* out);
void shadowPacketWalkAvx2(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                          const Vector4* directions, const float* limits, std::uint32_t count,
                          ShadowCrossings* out);
void shadowPacketWalkAvx512(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                            const Vector4* directions, const float* limits, std::uint32_t count,
                            ShadowCrossings* out);
