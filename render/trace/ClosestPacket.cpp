// Built once per target: see render/simd/KernelBegin.h.
#include "render/trace/ClosestPacket.h"

#include "scene/HitRecord.h"

#include "render/simd/KernelBegin.h"
#include "render/trace/BlockDistances.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// Each ray takes a quarter of the lanes, one lane per child of a block, so a pass carries one ray
// at 4 lanes, two at 8 and four at 16.
constexpr std::uint32_t raysPerPass = lanes / 4;

// The hit lanes of a pass's rays (a quarter each; null: not recorded).
inline void takeQuarters(ClosestChild* const* rays, unsigned hits, vfloat d,
                         const std::uint32_t* slots) {
    alignas(64) float distances[lanes];
    d.store(distances);
#pragma GCC unroll 4
    for (std::uint32_t q = 0; q < raysPerPass; ++q) {
        // Each quarter tested the same four children for a different ray, so `slots` is shared
        // while the distances move on by four. With eight lanes and hits 0x52, ray 0 gets bits 0x2
        // (lane 1) and ray 1 gets 0x5, which read distances 4 and 6.
        const unsigned bits = (hits >> (4 * q)) & 0xfu;
        if (bits != 0 && rays[q] != nullptr) takeNearest(*rays[q], bits, distances + 4 * q, slots);
    }
}

}  // namespace

// Balls are walked before planes whatever their order in the family. The result does not depend on
// that, because takeNearest settles equal distances by slot and not by which block came first.
void closestPacketWalk(const FamilyBlocks& blocks, const BlockOriginTerms& terms,
                       const Vector4* directions, std::uint32_t count, ClosestChild* out) {
    const vfloat epsilon = vfloat::broadcast(hitEpsilon);
    for (std::uint32_t r = 0; r < count; r += raysPerPass) {
        // Missing rays take a copy of the first one's direction; their lanes
        // are not recorded.
        ClosestChild* rays[raysPerPass];
        const Vector4* dir[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            // With three rays at two per pass, the second pass has r = 2: k = 0 is real, and k = 1
            // repeats direction 2 with a null output. All four directions are set at each width
            // because `quarters` takes four arguments.
            const bool real = k < raysPerPass && r + k < count;
            dir[k] = &directions[real ? r + k : r];
            if (k >= raysPerPass) continue;
            rays[k] = real ? &out[r + k] : nullptr;
            // The reset has to precede the blocks, since takeNearest reads the slot to tell
            // whether a distance is there to compare with.
            if (real) out[r + k] = {ClosestChild::none, 0.0f};
        }
        const vfloat dx = vfloat::quarters(dir[0]->x, dir[1]->x, dir[2]->x, dir[3]->x);
        const vfloat dy = vfloat::quarters(dir[0]->y, dir[1]->y, dir[2]->y, dir[3]->y);
        const vfloat dz = vfloat::quarters(dir[0]->z, dir[1]->z, dir[2]->z, dir[3]->z);
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            // The product repeats the block's four-bit mask in each quarter: at eight lanes, 0x3
            // times 0x11 is 0x33.
            const unsigned blockLanes = block.lanes * inEveryQuarter<vfloat>(0x1u);
            vfloat d;
            if (!sphereBlockDistances(block, terms.spheres[i], blockLanes, dx, dy, dz, d)) {
                continue;
            }
            // Unfilled lanes of a last block hold zeros, including slot 0, so without the mask a
            // hit there would be credited to the family's first child.
            const unsigned hits = (d > epsilon).bits() & blockLanes;
            if (hits == 0) continue;
            takeQuarters(rays, hits, d, block.slot);
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            const unsigned blockLanes = block.lanes * inEveryQuarter<vfloat>(0x1u);
            const vfloat d = planeBlockDistances(block, terms.planes[i], dx, dy, dz);
            const unsigned hits = (d > epsilon).bits() & blockLanes;
            if (hits == 0) continue;
            takeQuarters(rays, hits, d, block.slot);
        }
    }
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
