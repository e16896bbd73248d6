#pragma once

// The distances of one ray per quarter of the lanes to the four children of
// a block, for the kernels of every width: each lane the operations of the
// four-lane test in their order, so every walk finds the same distances.
// Included by a kernel's source after KernelBegin.h.

#include "render/trace/ObjectBlocks.h"

namespace KESTONIA_KERNEL_NS {

// A ball's distances from, per lane, the squared distance L2 from the ray's
// origin to its centre, the centre's projection b on the ray and the ball's
// squared radius r2: 0 in the lanes that miss it; false, found without the
// square root, when all of `lanes` miss, as most rays do.
template <class V>
inline bool sphereDistances(V L2, V b, V r2, unsigned lanes, V& distances) {
    const auto behind = (b < V::zero()) & (L2 > r2);
    const V h = L2 - b * b;
    const auto miss = behind | (h > r2);
    if ((miss.bits() & lanes) == lanes) return false;
    const V root = sqrt(r2 - h);
    distances = zeroWhere(miss, select(L2 <= r2, b + root, b - root));
    return true;
}

// A plane's distances from its equation's value at the ray's origin and its
// normal's dot product with the direction: 0 where a ray runs parallel.
template <class V>
inline V planeDistances(V offset, V den) {
    return zeroWhere(den == V::zero(), offset * (V::broadcast(-1.0f) / den));
}

// The distances along the rays whose directions are (dx, dy, dz) to the
// balls of one block, as sphereDistances gives them.
template <class V>
inline bool sphereBlockDistances(const SphereBlock& block, const BlockOriginTerms::SphereTerms& t,
                                 unsigned lanes, V dx, V dy, V dz, V& distances) {
    const V b = dx * V::repeat4(t.vx) + dy * V::repeat4(t.vy) + dz * V::repeat4(t.vz);
    return sphereDistances(V::repeat4(t.centreDistanceSquared), b, V::repeat4(block.radiusSquared),
                           lanes, distances);
}

// The distances along the same rays to the planes of one block, whose
// equations give `offset` at the rays' origin.
template <class V>
inline V planeBlockDistances(const PlaneBlock& block, const BlockOriginTerms::PlaneTerms& t, V dx,
                             V dy, V dz) {
    const V den = V::repeat4(block.x) * dx + V::repeat4(block.y) * dy + V::repeat4(block.z) * dz;
    return planeDistances(V::repeat4(t.offsets), den);
}

}  // namespace KESTONIA_KERNEL_NS
