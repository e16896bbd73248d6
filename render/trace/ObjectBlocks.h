#pragma once

#include <cstdint>

// The geometry of a family of childless spheres and planes (the children of
// one object), four to a block, structure of arrays, so that a ray is tested
// against four of them at once.

// Children a block walk can cover; larger families take the entry-by-entry walk.
inline constexpr std::uint32_t maxBlockChildren = 64;
inline constexpr std::uint32_t maxBlocks = maxBlockChildren / 4;

// Four spheres; `slot` is each one's place among its siblings, in increasing
// order; `lanes` has a bit for each lane in use.
struct alignas(16) SphereBlock {
    float x[4], y[4], z[4], w[4], radiusSquared[4];
    std::uint32_t slot[4];
    int lanes;
};

// Four planes' equations.
struct alignas(16) PlaneBlock {
    float x[4], y[4], z[4], w[4];
    std::uint32_t slot[4];
    int lanes;
};

// One family's blocks.
struct FamilyBlocks {
    const SphereBlock* spheres;
    std::uint32_t sphereBlockCount;
    const PlaneBlock* planes;
    std::uint32_t planeBlockCount;
};

// The parts of the block tests of one family that depend only on where a ray
// starts: worked out once for all the rays that leave one point (the shadow
// rays of a shaded point, the camera rays of a frame).
struct BlockOriginTerms {
    struct alignas(16) SphereTerms {
        float vx[4], vy[4], vz[4], centreDistanceSquared[4];
    };
    SphereTerms spheres[maxBlocks];
    struct alignas(16) PlaneTerms {
        float offsets[4];
    };
    PlaneTerms planes[maxBlocks];
};
