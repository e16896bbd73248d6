#include "render/shade/PointTracer.h"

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
    Vector4 directions[PointQueue::capacity];
    camera_.aimRays(queue_.xs, queue_.size, y, directions);
    static_assert(PointQueue::capacity <= closestPacketSize);
    FlatScene::Hit hits[PointQueue::capacity];
    static_assert(PointQueue::capacity <= waveCapacity);
    FamilyBlocks blocks;
    // A queue the packet walk takes in one pass goes through it.
    if (queue_.size > packetRays_ &&
        scene_.laneWalkedWorld(startMedium_, maxWalkedChildren, blocks)) {
        // A ray to a lane, every child in turn: fewer steps than the packet
        // walk's four rays to a pass, and the same hits.
        ShadeLanes& lanes = waves_.lanes;
        for (std::uint32_t i = 0; i < queue_.size; ++i) {
            lanes.ox[i] = cameraRay_.origin.x;
            lanes.oy[i] = cameraRay_.origin.y;
            lanes.oz[i] = cameraRay_.origin.z;
            lanes.ow[i] = cameraRay_.origin.w;
            lanes.dx[i] = directions[i].x;
            lanes.dy[i] = directions[i].y;
            lanes.dz[i] = directions[i].z;
        }
        closestWave_(scene_, startMedium_, ShadeWave(lanes, 0, (1u << queue_.size) - 1));
        for (std::uint32_t i = 0; i < queue_.size; ++i)
            hits[i] = {lanes.node[i], lanes.distance[i]};
    } else {
        scene_.closestHits(startMedium_, cameraRay_, directions, queue_.size, cameraTerms_, hits);
    }
    counters_.tracedPoints += queue_.size;
    shader_.shadeCameraRays(scene_, startMedium_, cameraRay_, cameraTerms_, directions, hits,
                            queue_.size, lights_, row, queue_.xs, counters_, target_, waves_);
    queue_.size = 0;
}
