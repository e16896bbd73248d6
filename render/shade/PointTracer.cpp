#include "render/shade/PointTracer.h"

#include "render/trace/ClosestPacket.h"
#include "render/shade/Shader.h"

PointTracer::PointTracer(const FlatScene& scene, FlatScene::Node startMedium,
                         const LightTable& lights, const FrameCamera& camera,
                         const Shader& shader, SimdTarget target, RayCounters& counters)
    : scene_(scene),
      startMedium_(startMedium),
      lights_(lights),
      camera_(camera),
      shader_(shader),
      target_(target),
      counters_(counters),
      cameraRay_(camera.eye, camera.forward, 1, 1.0f),
      cameraTerms_{} {
    scene.prepareOrigin(startMedium, cameraRay_.origin, cameraTerms_);
}

void PointTracer::traceQueued(std::uint32_t y, SampleRecord* row) {
    Vector4 directions[PointQueue::capacity];
    camera_.aimRays(queue_.xs, queue_.size, y, directions);
    static_assert(PointQueue::capacity <= closestPacketSize);
    FlatScene::Hit hits[PointQueue::capacity];
    scene_.closestHits(startMedium_, cameraRay_, directions, queue_.size, cameraTerms_, hits);
    counters_.tracedPoints += queue_.size;
    shader_.shadeCameraRays(scene_, startMedium_, cameraRay_, cameraTerms_, directions, hits,
                            queue_.size, lights_, row, queue_.xs, counters_, target_, waves_);
    queue_.size = 0;
}
