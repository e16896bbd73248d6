/*
 * Finds the closest hits of a row's queued camera rays as one packet, then shades each point from
 * its hit into its own place in the row.
 */
#include "render/PointTracer.h"

#include "render/ClosestPacket.h"
#include "render/Shader.h"

PointTracer::PointTracer(const FrameShare& share, const Shader& shader, SimdTarget target,
                         RayCounters& counters)
    : share_(share),
      shader_(shader),
      target_(target),
      counters_(counters),
      cameraRay_(share.camera.eye, share.camera.forward, 1, 1.0f),
      cameraTerms_{} {
    // Depends on the eye alone, so one preparation serves every later packet; the ray's forward
    // direction just holds the place until traceQueued sets each point's own.
    share.scene->prepareOrigin(share.startMedium, cameraRay_.origin, cameraTerms_);
}

void PointTracer::traceQueued(std::uint32_t y, SampleRecord* row) {
    Vector4 directions[PointQueue::capacity];
    share_.camera.aimRays(queue_.xs, queue_.size, y, directions);
    static_assert(PointQueue::capacity <= closestPacketSize);
    FlatScene::Hit hits[PointQueue::capacity];
    const FlatScene& scene = *share_.scene;
    scene.closestHits(share_.startMedium, cameraRay_, directions, queue_.size, cameraTerms_, hits);
    for (std::uint32_t i = 0; i < queue_.size; ++i) {
        // Must match hits[i], which was found along this direction.
        cameraRay_.direction = directions[i];
        ++counters_.tracedPoints;
        shader_.shadeCameraRay(scene, share_.startMedium, cameraRay_, cameraTerms_,
                               *share_.lights, row[queue_.xs[i]], counters_, hits[i], target_);
    }
    queue_.size = 0;
}
