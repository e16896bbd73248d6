#pragma once

#include <cstdint>

#include "core/Ray.h"
#include "render/camera/FrameCamera.h"
#include "render/sample/RayCounters.h"
#include "render/sample/SampleRecord.h"
#include "render/shade/PointQueue.h"
#include "render/shade/ShadeWave.h"
#include "render/shade/Shader.h"
#include "render/simd/SimdTarget.h"
#include "render/trace/FlatScene.h"

class LightTable;

// One thread's tracing of the points a frame's refinement steps leave to
// trace: gathered a row at a time, their camera rays aimed together, their
// closest hits found in packets, and each point shaded.
class PointTracer {
public:
    // From the frame's copies of the scene (with the camera in `startMedium`),
    // its lights and its camera.
    PointTracer(const FlatScene& scene, FlatScene::Node startMedium, const LightTable& lights,
                const FrameCamera& camera, const Shader& shader, SimdTarget target,
                RayCounters& counters);

    // Adds point x of row y to the queue, tracing the queue when it is full.
    void add(std::uint32_t x, std::uint32_t y, SampleRecord* row) {
        queue_.xs[queue_.size++] = x;
        if (queue_.size == PointQueue::capacity) traceQueued(y, row);
    }
    // Traces every queued point of row y into `row` and empties the queue.
    void traceQueued(std::uint32_t y, SampleRecord* row);

    RayCounters& counters() { return counters_; }

private:
    const FlatScene& scene_;
    FlatScene::Node startMedium_;
    const LightTable& lights_;
    const FrameCamera& camera_;
    const Shader& shader_;
    SimdTarget target_;
    ClosestWaveKernel closestWave_;
    // The camera rays the packet walk takes to a pass.
    std::uint32_t packetRays_;
    RayCounters& counters_;
    // Only its direction changes from one camera ray to the next.
    Ray cameraRay_;
    // Every camera ray starts at the camera.
    FlatScene::OriginTerms cameraTerms_;
    PointQueue queue_;
    // The reflected and refracted rays of the queue's points, wave by wave.
    Shader::WaveNodes waves_;
};
