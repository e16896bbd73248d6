#pragma once

#include <bit>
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
// closest hits found side by side, and the points shaded in lanes.
class PointTracer {
public:
    // From the frame's copies of the scene (with the camera in `startMedium`),
    // its lights and its camera. `waves` is the calling thread's own room for
    // the waves of reflected and refracted rays, kept from frame to frame: a
    // tracer is made for every share of a frame.
    PointTracer(const FlatScene& scene, FlatScene::Node startMedium, const LightTable& lights,
                const FrameCamera& camera, const Shader& shader, SimdTarget target,
                RayCounters& counters, Shader::WaveNodes& waves);

    // Adds the points x + k * step of row y, for each bit k of `points` from
    // the lowest, to the queue, tracing the queue each time it is full;
    // returns how many.
    std::uint32_t addEach(std::uint32_t x, std::uint32_t step, std::uint64_t points,
                          std::uint32_t y, SampleRecord* row) {
        // The size in a register: a store into xs might be a store into it.
        std::uint32_t size = queue_.size;
        std::uint32_t added = 0;
        for (; points != 0; points &= points - 1, ++added) {
            queue_.xs[size++] = x + static_cast<std::uint32_t>(std::countr_zero(points)) * step;
            if (size == PointQueue::capacity) {
                queue_.size = size;
                traceQueued(y, row);
                size = 0;
            }
        }
        queue_.size = size;
        return added;
    }
    // The same for `count` points x, x + step, ... (at most 64).
    void addRun(std::uint32_t x, std::uint32_t step, std::uint32_t count, std::uint32_t y,
                SampleRecord* row) {
        addEach(x, step, count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1, y, row);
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
    AimRayLanesKernel aim_;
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
    Shader::WaveNodes& waves_;
};
