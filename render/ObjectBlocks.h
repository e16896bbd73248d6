#pragma once

#include <emmintrin.h>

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
    struct SphereTerms {
        __m128 vx, vy, vz, centreDistanceSquared;
    };
    SphereTerms spheres[maxBlocks];
    __m128 planeOffsets[maxBlocks];
};

// The distances along a ray whose direction is (dx, dy, dz) in every lane to
// the balls of one block, 0 in the lanes it misses; false, found without the
// square root, when it misses them all, as most rays do. Every walk takes its
// distances from here, so all find the same ones.
inline bool sphereBlockDistances(const SphereBlock& block, const BlockOriginTerms::SphereTerms& t,
                                 __m128 dx, __m128 dy, __m128 dz, __m128& distances) {
    const __m128 r2 = _mm_load_ps(block.radiusSquared);
    const __m128 L2 = t.centreDistanceSquared;
    const __m128 b =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, t.vx), _mm_mul_ps(dy, t.vy)), _mm_mul_ps(dz, t.vz));
    const __m128 behind = _mm_and_ps(_mm_cmplt_ps(b, _mm_setzero_ps()), _mm_cmpgt_ps(L2, r2));
    const __m128 h = _mm_sub_ps(L2, _mm_mul_ps(b, b));
    const __m128 miss = _mm_or_ps(behind, _mm_cmpgt_ps(h, r2));
    if ((_mm_movemask_ps(miss) & block.lanes) == block.lanes) return false;
    const __m128 root = _mm_sqrt_ps(_mm_sub_ps(r2, h));
    const __m128 inside = _mm_cmple_ps(L2, r2);
    distances = _mm_andnot_ps(miss, _mm_or_ps(_mm_and_ps(inside, _mm_add_ps(b, root)),
                                              _mm_andnot_ps(inside, _mm_sub_ps(b, root))));
    return true;
}

// The distances along the same ray to the planes of one block, whose
// equations give `offset` at the ray's origin; 0 where the ray runs parallel.
inline __m128 planeBlockDistances(const PlaneBlock& block, __m128 offset, __m128 dx, __m128 dy,
                                  __m128 dz) {
    const __m128 den = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_load_ps(block.x), dx), _mm_mul_ps(_mm_load_ps(block.y), dy)),
        _mm_mul_ps(_mm_load_ps(block.z), dz));
    return _mm_andnot_ps(_mm_cmpeq_ps(den, _mm_setzero_ps()),
                         _mm_mul_ps(offset, _mm_div_ps(_mm_set1_ps(-1.0f), den)));
}

// visit(distances, lanes, slots) for every block of the family, the spheres'
// first, with the distances above; sphere blocks the ray misses altogether
// are left out. (The wider targets' walks keep their loops written out: this
// helper with their lane counts cost the AVX2 walks 2 to 3 % more
// instructions, by its registers.)
template <class Visit>
inline void forEachBlock(const FamilyBlocks& blocks, const BlockOriginTerms& terms, __m128 dx,
                         __m128 dy, __m128 dz, Visit&& visit) {
    for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
        const SphereBlock& block = blocks.spheres[i];
        __m128 d;
        if (sphereBlockDistances(block, terms.spheres[i], dx, dy, dz, d)) {
            visit(d, block.lanes, block.slot);
        }
    }
    for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
        const PlaneBlock& block = blocks.planes[i];
        visit(planeBlockDistances(block, terms.planeOffsets[i], dx, dy, dz), block.lanes,
              block.slot);
    }
}
