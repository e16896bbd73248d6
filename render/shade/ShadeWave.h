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

// A wave of rays whose closest hits are known, structure of arrays, a ray to
// a lane: what the shader makes of each up to its reflected and refracted
// rays. Every lane's hit is on a plane or a ball (FlatScene::laneSurface);
// the lanes from `count` up are not read.
struct ShadeWave {
    alignas(64) float ox[waveCapacity], oy[waveCapacity], oz[waveCapacity], ow[waveCapacity];
    alignas(64) float dx[waveCapacity], dy[waveCapacity], dz[waveCapacity], dw[waveCapacity];
    alignas(64) float distance[waveCapacity];
    FlatScene::Node node[waveCapacity];
    // Where each ray travels, which its shadow rays leave through.
    FlatScene::Node medium[waveCapacity];
    std::uint32_t count = 0;

    // Filled by the kernel: the hit's point, normal and texture coordinates,
    // the material's reflection and transmission there, and the light of its
    // emission and of the lights its shadow rays reach, summed in the
    // lights' order.
    alignas(64) float px[waveCapacity], py[waveCapacity], pz[waveCapacity], pw[waveCapacity];
    alignas(64) float nx[waveCapacity], ny[waveCapacity], nz[waveCapacity], nw[waveCapacity];
    alignas(64) float u[waveCapacity], v[waveCapacity];
    alignas(64) float reflection[waveCapacity], transmission[waveCapacity];
    alignas(64) float r[waveCapacity], g[waveCapacity], b[waveCapacity];
};

// Each lane the scalar shader's operations in their order (Shader::shade up
// to its reflected ray), so every target gives the same bits; the wave's
// shadow rays are added to `shadowRays`. At most waveLightGroups groups of
// lights.
using ShadeWaveKernel = void (*)(const FlatScene& scene, const LightTable& lights,
                                 ShadeWave& wave, std::uint64_t& shadowRays);

// The closest hits (node and distance) of the wave's rays, which all travel
// through `medium`, a world whose children the lane shader walks
// (FlatScene::laneWalkedWorld): each lane FlatScene::closestHit's answer.
using ClosestWaveKernel = void (*)(const FlatScene& scene, FlatScene::Node medium,
                                   ShadeWave& wave);

KESTONIA_KERNEL_FOR_EACH_TARGET(
    void shadeWave(const FlatScene& scene, const LightTable& lights, ShadeWave& wave,
                   std::uint64_t& shadowRays);
    void closestWave(const FlatScene& scene, FlatScene::Node medium, ShadeWave& wave);)

// The kernels built for the target, which this processor must run.
inline ShadeWaveKernel shadeWaveKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, shadeWave);
}
inline ClosestWaveKernel closestWaveKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, closestWave);
}
