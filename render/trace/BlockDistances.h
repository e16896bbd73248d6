#pragma once

// The distances of one ray per quarter of the lanes to the four children of
// a block, for the kernels of every width: each lane the operations of the
// four-lane test in their order, so every walk finds the same distances.
// Included by a kernel's source after KernelBegin.h.

#include "render/trace/ObjectBlocks.h"

namespace KESTONIA_KERNEL_NS {

// The distances along the rays whose directions are (dx, dy, dz) to the
// balls of one block, 0 in the lanes they miss; false, found without the
// square root, when all of `lanes` miss, as most rays do.
template <class V>
inline bool sphereBlockDistances(const SphereBlock& block, const BlockOriginTerms::SphereTerms& t,
                                 unsigned lanes, V dx, V dy, V dz, V& distances) {
    const V r2 = V::repeat4(block.radiusSquared);
    const V L2 = V::repeat4(t.centreDistanceSquared);
    const V b = dx * V::repeat4(t.vx) + dy * V::repeat4(t.vy) + dz * V::repeat4(t.vz);
    const auto behind = (b < V::zero()) & (L2 > r2);
    const V h = L2 - b * b;
    const auto miss = behind | (h > r2);
    if ((miss.bits() & lanes) == lanes) return false;
    const V root = sqrt(r2 - h);
    distances = zeroWhere(miss, select(L2 <= r2, b + root, b - root));
    return true;
}

// The distances along the same rays to the planes of one block, whose
// equations give `offset` at the rays' origin; 0 where a ray runs parallel.
template <class V>
inline V planeBlockDistances(const PlaneBlock& block, const BlockOriginTerms::PlaneTerms& t, V dx,
                             V dy, V dz) {
    const V den = V::repeat4(block.x) * dx + V::repeat4(block.y) * dy + V::repeat4(block.z) * dz;
    return zeroWhere(den == V::zero(), V::repeat4(t.offsets) * (V::broadcast(-1.0f) / den));
}

}  // namespace KESTONIA_KERNEL_NS
