#include <omp.h>

#include "display/DisplayWindow.h"
#include "render/Renderer.h"
#include "scene/SceneObject.h"

void Renderer::render(const SceneObject& root, const LightList& lights) {
    // The world root contains every point; any other root that does not hold
    // the camera is still traced from the root itself.
    const SceneObject* start = root.innermostContaining(position);
    if (start == nullptr) start = &root;
    const float halfWidth = static_cast<float>(width) * 0.5f;
    const float halfHeight = static_cast<float>(height) * 0.5f;
    for (ThreadCounters& slot : threadCounters) slot.counters = {};

#pragma omp parallel num_threads(threadCount)
    {
        // Each thread aims its own camera ray; only its direction changes.
        FrameContext frame{Ray(position, forward, 1, 1.0f), start, &lights, halfWidth, halfHeight,
                           &threadCounters[omp_get_thread_num()].counters};
        if (traceAll) {
            traceAllPass(frame);
        } else {
            gridPass(frame);
            for (std::uint32_t step : {4u, 2u}) {
                edgePass(frame, step);
                centrePass(frame, step);
            }
        }
        outputPass();
    }

    frameCounters = {};
    for (const ThreadCounters& slot : threadCounters) frameCounters += slot.counters;
}

void Renderer::tracePoint(FrameContext& frame, std::uint32_t x, std::uint32_t y) {
    frame.cameraRay.setDirection(viewDirection(static_cast<float>(x) - frame.halfWidth,
                                               static_cast<float>(y) - frame.halfHeight));
    ++frame.counters->tracedPoints;
    trace(frame.cameraRay, *frame.startMedium, *frame.lights, sampleSlot(x, y), RayKind::Camera,
          *frame.counters);
}

void Renderer::traceAllPass(FrameContext& frame) {
#pragma omp for schedule(dynamic)
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) tracePoint(frame, x, y);
    }
}
