#include "render/shade/PointTracer.h"

#include <algorithm>

#include "render/shade/ShadeWave.h"
#include "render/shade/Shader.h"
#include "render/trace/ClosestPacket.h"

PointTracer::PointTracer(const FlatScene& scene, FlatScene::Node startMedium,
                         const LightTable& lights, const FrameCamera& camera, const Shader& shader,
                         SimdTarget target, RayCounters& counters, Shader::WaveNodes& waves)
    : scene_(scene),
      startMedium_(startMedium),
      lights_(lights),
      camera_(camera),
      shader_(shader),
      target_(target),
      aim_(aimRayLanesKernel(target)),
      closestWave_(closestWaveKernel(target)),
      packetRays_(target == SimdTarget::Avx512 ? 4
                  : target == SimdTarget::Avx2 ? 2
                                               : 1),
      counters_(counters),
      cameraRay_(camera.eye, camera.forward, 1, 1.0f),
      cameraTerms_{},
      waves_(waves) {
    scene.prepareOrigin(startMedium, cameraRay_.origin, cameraTerms_);
}

void PointTracer::traceQueued(std::uint32_t y, SampleRecord* row) {
    const std::uint32_t count = queue_.size;
    static_assert(PointQueue::capacity <= waveCapacity);
    // The rays are aimed, walked and shaded in the lanes themselves.
    ShadeLanes& lanes = waves_.lanes;
    aim_(camera_, queue_.xs, count, y, {lanes.dx, lanes.dy, lanes.dz, lanes.dw});
    // Every camera ray leaves the camera: the walk and the shader read it so.
    std::fill_n(lanes.ox, count, cameraRay_.origin.x);
    std::fill_n(lanes.oy, count, cameraRay_.origin.y);
    std::fill_n(lanes.oz, count, cameraRay_.origin.z);
    std::fill_n(lanes.ow, count, cameraRay_.origin.w);
    FamilyBlocks blocks;
    // A queue the packet walk takes in one pass goes through it.
    if (count > packetRays_ && scene_.laneWalkedWorld(startMedium_, maxWalkedChildren, blocks)) {
        // A ray to a lane, every child in turn: fewer steps than the packet
        // walk's four rays to a pass, and the same hits.
        closestWave_(scene_, startMedium_, ShadeWave(lanes, 0, (1u << count) - 1));
    } else {
        static_assert(PointQueue::capacity <= closestPacketSize);
        Vector4 directions[PointQueue::capacity];
        FlatScene::Hit hits[PointQueue::capacity];
        for (std::uint32_t i = 0; i < count; ++i)
            directions[i] = {lanes.dx[i], lanes.dy[i], lanes.dz[i], lanes.dw[i]};
        scene_.closestHits(startMedium_, cameraRay_, directions, count, cameraTerms_, hits);
        for (std::uint32_t i = 0; i < count; ++i) {
            lanes.node[i] = hits[i].node;
            lanes.distance[i] = hits[i].distance;
        }
    }
    counters_.tracedPoints += count;
    shader_.shadeQueuedRays(scene_, startMedium_, cameraRay_, cameraTerms_, count, lights_, row,
                            queue_.xs, counters_, target_, waves_);
    queue_.size = 0;
}
