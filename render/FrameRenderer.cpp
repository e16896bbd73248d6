#include <algorithm>
#include <bit>

#include "display/DisplayWindow.h"
#include "render/Renderer.h"
#include "scene/SceneObject.h"

void Renderer::render(const SceneObject& root, const LightList& lights) {
    render(root, lights, window->pixels);
}

void Renderer::render(const SceneObject& root, const LightList& lights, std::uint32_t* pixels) {
    beginRender(root, lights, pixels);
    finishRender();
}

void Renderer::beginRender(const SceneObject& root, const LightList& lights,
                           std::uint32_t* pixels) {
    // The world root contains every point; any other root that does not hold
    // the camera is still traced from the root itself.
    const SceneObject* start = root.innermostContaining(position);
    if (start == nullptr) start = &root;
    FrameCopies& copies = frameCopies[sharing.nextFrameSlot()];
    copies.flatScene.build(root);
    copies.surfaceColors.build(copies.flatScene);
    copies.lights.build(lights);
    FrameShare& share = copies.share;
    share.startMedium = copies.flatScene.find(start);
    // The sub-pixel offset moves the image's centre the other way.
    share.halfWidth = static_cast<float>(width) * 0.5f - subPixelRight;
    share.halfHeight = static_cast<float>(height) * 0.5f - subPixelDown;
    share.pixels = pixels;
    share.eye = position;
    share.forward = forward;
    for (int row = 0; row < 3; ++row) std::copy_n(viewMatrix[row], 4, share.view[row]);
    share.planeDistance = planeDistance;
    // A trace-all frame writes only the picture's points, so the points beyond
    // it must not keep what an adaptive frame left there, nor the other way.
    if (frameClasses && classesTracedAll != traceAll) {
        std::fill_n(frameClasses.get(), std::size_t{gridWidth + 1} * (gridHeight + 1),
                    SampleClass::None);
        classesTracedAll = traceAll;
    }
    copies.resplit = !traceAll;
    sharing.beginFrame(copies.body);
}

void Renderer::finishRender() {
    sharing.endFrame(frameCopies[sharing.oldestFrameSlot()].resplit);
}

// One thread's part of a frame: it takes tasks from the frame's queue until
// none is left.
void Renderer::renderShare(const FrameShare& share, FrameSharing::ThreadState& state) {
    // Each thread aims its own camera ray; only its direction changes.
    FrameContext frame{share, Ray(share.eye, share.forward, 1, 1.0f), &state.counters,
                       state.rowColors.data(), state.runRows.data(), {}};
    share.scene->prepareOrigin(share.startMedium, frame.cameraRay.origin, frame.cameraTerms);
    if (traceAll) {
        SampleRecord* const row = frame.runRows;
        sharing.shareRows(state, height, [&](std::uint32_t y) {
            PointQueue queue;
            for (std::uint32_t x = 0; x < width; ++x) {
                queuePoint(frame, queue, x, y, row);
                noteClass(x, y, SampleClass::Traced);
            }
            traceQueued(frame, queue, y, row);
            finishRow(frame, y, row);
        });
        return;
    }
    sharing.shareBands(
        state, [&](std::uint32_t y, SampleRecord* row) { rowTask(frame, y, row); },
        [&](std::uint32_t y, const RunRows& rows) { bandTask(frame, y, rows); });
}

// Grid row y: traced every fourth point, its midpoints filled at both steps,
// and then it is finished.
void Renderer::rowTask(FrameContext& frame, std::uint32_t y, SampleRecord* row) {
    gridRow(frame, y, row);
    horizontalMidpoints(frame, y, 4, row);
    horizontalMidpoints(frame, y, 2, row);
    finishRow(frame, y, row);
}

// Rows y + 1 to y + 3 between two finished grid rows, in the order of the
// refinement steps: first everything at step 4, then at step 2, each edge
// midpoint before the centres that read it.
void Renderer::bandTask(FrameContext& frame, std::uint32_t y, const RunRows& rows) {
    const SampleRecord* const top = rows.row(y);
    SampleRecord* const first = rows.row(y + 1);
    SampleRecord* const middle = rows.row(y + 2);
    SampleRecord* const third = rows.row(y + 3);
    const SampleRecord* const bottom = rows.row(y + 4);
    verticalMidpoints(frame, y, 4, top, middle, bottom);
    centres(frame, y + 2, 4, top, middle, bottom);
    horizontalMidpoints(frame, y + 2, 2, middle);
    verticalMidpoints(frame, y, 2, top, first, middle);
    verticalMidpoints(frame, y + 2, 2, middle, third, bottom);
    centres(frame, y + 1, 2, top, first, middle);
    centres(frame, y + 3, 2, middle, third, bottom);
    finishRow(frame, y + 1, first);
    finishRow(frame, y + 2, middle);
    finishRow(frame, y + 3, third);
}

void Renderer::finishRow(FrameContext& frame, std::uint32_t y, const SampleRecord* row) {
    if (frame.shared.pixels != nullptr && y < height) {
        outputRow(frame.shared, y, row, frame.rowColors);
    }
    if (frameSamples) {
        std::copy(row, row + gridWidth + 1, frameSamples.get() + std::size_t{y} * (gridWidth + 1));
    }
}

void Renderer::queuePoint(FrameContext& frame, PointQueue& queue, std::uint32_t x,
                          std::uint32_t y, SampleRecord* row) {
    queue.xs[queue.size++] = x;
    if (queue.size == PointQueue::capacity) traceQueued(frame, queue, y, row);
}

void Renderer::takeDecided(FrameContext& frame, PointQueue& queue, std::uint32_t x,
                           std::uint32_t step, std::uint32_t count, std::uint64_t traced,
                           std::uint32_t y, SampleRecord* row) {
    if (frameClasses) {
        for (std::uint32_t k = 0; k < count; ++k) {
            noteClass(x + k * step, y,
                      (traced >> k & 1) != 0 ? tracedAtStep(step) : SampleClass::Interpolated);
        }
    }
    // Counted here: std::popcount is a library call on the base target.
    std::uint32_t queued = 0;
    for (; traced != 0; traced &= traced - 1, ++queued) {
        queuePoint(frame, queue, x + static_cast<std::uint32_t>(std::countr_zero(traced)) * step, y,
                   row);
    }
    frame.counters->interpolatedPoints += count - queued;
}

void Renderer::traceQueued(FrameContext& frame, PointQueue& queue, std::uint32_t y,
                           SampleRecord* row) {
    Vector4 directions[PointQueue::capacity];
    aimCameraRays(frame.shared, queue.xs, queue.size, y, directions);
    static_assert(PointQueue::capacity <= closestPacketSize);
    FlatScene::Hit hits[PointQueue::capacity];
    const FlatScene& scene = *frame.shared.scene;
    scene.closestHits(frame.shared.startMedium, frame.cameraRay, directions, queue.size,
                      frame.cameraTerms, hits);
    for (std::uint32_t i = 0; i < queue.size; ++i) {
        frame.cameraRay.direction = directions[i];
        ++frame.counters->tracedPoints;
        SampleRecord& sample = row[queue.xs[i]];
#if defined(__x86_64__)
        if (simdTarget != SimdTarget::Sse2) {
            shadeAvx2(scene, frame.shared.startMedium, frame.cameraRay, &frame.cameraTerms,
                      *frame.shared.lights, sample, RayKind::Camera, *frame.counters, &hits[i]);
            continue;
        }
#endif
        shade(scene, frame.shared.startMedium, frame.cameraRay, &frame.cameraTerms,
              *frame.shared.lights, sample, RayKind::Camera, *frame.counters, &hits[i]);
    }
    queue.size = 0;
}
