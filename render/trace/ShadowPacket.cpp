// Built once per target: see render/simd/KernelBegin.h.
#include "render/trace/ShadowPacket.h"

#include <bit>

#include "scene/HitRecord.h"

#include "render/simd/KernelBegin.h"
#include "render/trace/BlockDistances.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// Each ray takes four lanes, one per object of a block, so 8 lanes carry 2 rays a pass. The
// assertion makes the passes cover the packet exactly, so no pass reads or writes past its last
// ray.
constexpr std::uint32_t raysPerPass = lanes / 4;
static_assert(shadowPacketSize % raysPerPass == 0);

// The hit lanes of a pass's rays (a quarter each) into their crossings.
inline void record(ShadowCrossings* out, unsigned hits, vfloat d, const std::uint32_t* slots) {
    alignas(64) float distances[lanes];
    d.store(distances);
    for (; hits != 0; hits &= hits - 1) {
        // With 8 lanes, lane 6 is ray 1 of the pass (6 / 4) and the block's third object (6 % 4).
        const int lane = std::countr_zero(hits);
        ShadowCrossings& ray = out[lane / 4];
        const std::uint32_t slot = slots[lane % 4];
        // The one is widened to 64 bits before the shift because slots run up to 63.
        ray.crossed |= std::uint64_t{1} << slot;
        ray.distances[slot] = distances[lane];
    }
}

}  // namespace

void shadowPacketWalk(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                      const ShadowRays& rays, ShadowCrossings* out) {
    const vfloat epsilon = vfloat::broadcast(hitEpsilon);
    for (std::uint32_t r = 0; r < shadowPacketSize; r += raysPerPass) {
        // With two rays a pass and active 0b0110, r = 0 gives 0b10 and r = 2 gives 0b01.
        const unsigned pass = rays.active >> r & ((1u << raysPerPass) - 1);
        if (pass == 0) continue;
        // Only the lanes of the rays to walk count.
        unsigned walked = 0;
        for (unsigned bits = pass; bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            walked |= 0xfu << (4 * k);
            // Cleared before the blocks are walked, since record only adds bits.
            out[r + k].crossed = 0;
        }
        const vfloat dx = vfloat::quarters(rays.x + r);
        const vfloat dy = vfloat::quarters(rays.y + r);
        const vfloat dz = vfloat::quarters(rays.z + r);
        const vfloat limit = vfloat::quarters(rays.limit + r);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            // The product repeats the block's lane bits for each ray: lanes 0b0111 over two rays
            // give 0x77, and walked 0xf0 leaves 0x70.
            const unsigned blockLanes = block.lanes * inEveryQuarter<vfloat>(0x1u) & walked;
            vfloat d;
            if (!sphereBlockDistances(block, terms.spheres[i], blockLanes, dx, dy, dz, d)) continue;
            // Both bounds are strict, so a child exactly at the limit is not crossed.
            const unsigned hits = ((epsilon < d) & (d < limit)).bits() & blockLanes;
            if (hits == 0) continue;
            record(out + r, hits, d, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned blockLanes = block.lanes * inEveryQuarter<vfloat>(0x1u) & walked;
            // Distances come out for idle lanes too; blockLanes drops those below.
            const vfloat d = planeBlockDistances(block, terms.planes[i], dx, dy, dz);
            const unsigned hits = ((epsilon < d) & (d < limit)).bits() & blockLanes;
            if (hits == 0) continue;
            record(out + r, hits, d, block.slot);
        }
    }
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
