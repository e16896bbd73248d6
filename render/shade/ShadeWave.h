#pragma once

#include <cstdint>

#include "render/shade/LightTable.h"
#include "render/simd/KernelTargets.h"
#include "render/trace/FlatScene.h"

// Reflected, refracted and shadow rays start this far off the surface so that
// they do not meet it again at once.
inline constexpr float surfaceOffset = 0.00101f;

// Up to this many rays (a row's queued points) are shaded side by side.
inline constexpr std::uint32_t waveCapacity = 16;
// The lights a wave takes, four to a group; a frame with more is shaded a
// point at a time.
inline constexpr std::uint32_t waveLightGroups = 2;
// The largest family of children the lanes walk rays through.
inline constexpr std::uint32_t maxWalkedChildren = 16;

// Where the waves of one queue of points live, a ray to a lane, structure of
// arrays: the rays whose closest hits are known, and what the shader makes of
// each up to its reflected and refracted rays. The kernels work on 16 lanes
// of it at a time (a ShadeWave) in place; a wave's last lanes may run into
// the guard at the end.
struct ShadeLanes {
    static constexpr std::uint32_t capacity = 192;
    static constexpr std::uint32_t size = capacity + waveCapacity;
    alignas(64) float ox[size], oy[size], oz[size], ow[size];
    alignas(64) float dx[size], dy[size], dz[size], dw[size];
    alignas(64) float distance[size];
    FlatScene::Node node[size];
    // Where each ray travels, which its shadow rays leave through.
    FlatScene::Node medium[size];

    // Filled by the kernel: the hit's point, normal and texture coordinates,
    // the material's reflection and transmission there, and the light of its
    // emission and of the lights its shadow rays reach, summed in the
    // lights' order.
    alignas(64) float px[size], py[size], pz[size], pw[size];
    alignas(64) float nx[size], ny[size], nz[size], nw[size];
    alignas(64) float u[size], v[size];
    alignas(64) float reflection[size], transmission[size];
    alignas(64) float r[size], g[size], b[size];
};

// Sixteen lanes of ShadeLanes from `first`: those of `live` (a bit per lane)
// are shaded, every lane's hit on a plane or a ball (FlatScene::laneSurface)
// where it is live; the others are read but change nothing of the live ones.
struct ShadeWave {
    ShadeWave(ShadeLanes& lanes, std::uint32_t first, unsigned live)
        : ox(lanes.ox + first),
          oy(lanes.oy + first),
          oz(lanes.oz + first),
          ow(lanes.ow + first),
          dx(lanes.dx + first),
          dy(lanes.dy + first),
          dz(lanes.dz + first),
          dw(lanes.dw + first),
          distance(lanes.distance + first),
          node(lanes.node + first),
          medium(lanes.medium + first),
          px(lanes.px + first),
          py(lanes.py + first),
          pz(lanes.pz + first),
          pw(lanes.pw + first),
          nx(lanes.nx + first),
          ny(lanes.ny + first),
          nz(lanes.nz + first),
          nw(lanes.nw + first),
          u(lanes.u + first),
          v(lanes.v + first),
          reflection(lanes.reflection + first),
          transmission(lanes.transmission + first),
          r(lanes.r + first),
          g(lanes.g + first),
          b(lanes.b + first),
          live(live) {}
    float *ox, *oy, *oz, *ow, *dx, *dy, *dz, *dw, *distance;
    FlatScene::Node *node, *medium;
    float *px, *py, *pz, *pw, *nx, *ny, *nz, *nw, *u, *v, *reflection, *transmission, *r, *g, *b;
    unsigned live;
};

// Each live lane the scalar shader's operations in their order (Shader::shade
// up to its reflected ray), so every target gives the same bits; the wave's
// shadow rays are added to `shadowRays`. At most waveLightGroups groups of
// lights.
using ShadeWaveKernel = void (*)(const FlatScene& scene, const LightTable& lights,
                                 const ShadeWave& wave, std::uint64_t& shadowRays);

// The closest hits (node and distance) of the wave's live rays, which travel
// through `medium`, a world whose children the lane shader walks
// (FlatScene::laneWalkedWorld): each lane FlatScene::closestHit's answer.
// The other lanes' hits are left as they are.
using ClosestWaveKernel = void (*)(const FlatScene& scene, FlatScene::Node medium,
                                   const ShadeWave& wave);

KESTONIA_KERNEL_FOR_EACH_TARGET(void shadeWave(const FlatScene& scene, const LightTable& lights,
                                               const ShadeWave& wave, std::uint64_t& shadowRays);
                                void closestWave(const FlatScene& scene, FlatScene::Node medium,
                                                 const ShadeWave& wave);)

// The kernels built for the target, which this processor must run.
inline ShadeWaveKernel shadeWaveKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, shadeWave);
}
inline ClosestWaveKernel closestWaveKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, closestWave);
}
