#include <immintrin.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <atomic>

#include "display/DisplayWindow.h"
#include "render/Renderer.h"
#include "scene/SceneObject.h"

// How a frame is divided among threads.
//
// Every 4 x 4 cell of the grid is refined from its own corners and edges
// alone, so the frame falls into bands of cells: a band needs the grid row
// above it and the one below it, each with its midpoints, and nothing else.
// A row task traces grid row 4k, fills its midpoints at both steps and shows
// it; a band task fills rows 4k + 1 to 4k + 3 between two finished grid rows
// and shows them. Bands are handed out in runs, and within a run a thread goes
// top to bottom, so the few rows it works on stay in its cache; only the grid
// rows where two runs meet are done beforehand, and a run waits for its two.
// The runs are handed out costliest first, by what each cost in the frame
// before (frames change little from one to the next): the last tasks of a
// frame are then short ones, and the threads finish close together instead
// of waiting for one that took a run through the glass ball last.
// Every sample is computed from the same samples as in the plain pass-by-pass
// order, so the picture does not depend on the order or the thread count.
namespace {

// Runs body(0) to body(count - 1), each once, shared among the threads that
// call it with the same counter: each takes the next task as it becomes free,
// since some rows cost far more than others. This is the runtime's dynamic
// schedule written out, because one runtime allocates for every loop it hands
// out that way. The counter is touched once per task of many rows.
template <class Body>
void shareOut(std::atomic<std::uint32_t>& next, std::uint32_t count, Body&& body) {
    for (std::uint32_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed)) {
        body(i);
    }
}

// Until another thread has finished a grid row this frame. The rows are
// handed out before any run that needs them, to threads that wait for
// nothing, so the wait is short and always ends.
void waitUntilDone(const std::atomic<std::uint32_t>& row, std::uint32_t frame) {
    while (row.load(std::memory_order_acquire) != frame) _mm_pause();
}

}  // namespace

void Renderer::render(const SceneObject& root, const LightList& lights) {
    render(root, lights, window->pixels);
}

void Renderer::render(const SceneObject& root, const LightList& lights, std::uint32_t* pixels) {
    // The world root contains every point; any other root that does not hold
    // the camera is still traced from the root itself.
    const SceneObject* start = root.innermostContaining(position);
    if (start == nullptr) start = &root;
    flatScene.build(root);
    surfaceColors.build(flatScene);
    const FrameShare share{flatScene.find(start), &lights, static_cast<float>(width) * 0.5f,
                           static_cast<float>(height) * 0.5f, pixels};
    // A trace-all frame writes only the picture's points, so the points beyond
    // it must not keep what an adaptive frame left there, nor the other way.
    if (frameClasses && classesTracedAll != traceAll) {
        std::fill_n(frameClasses.get(), std::size_t{gridWidth + 1} * (gridHeight + 1),
                    SampleClass::None);
        classesTracedAll = traceAll;
    }
    for (ThreadState& state : threadStates) state.counters = {};
    taskCounter.store(0);
    ++frameNumber;

    // One thread works without a parallel region: the runtime would set one
    // up afresh, with an allocation, on every frame.
    if (threadCount == 1) {
        renderShare(share, 0);
    } else {
#ifdef _OPENMP
#pragma omp parallel num_threads(threadCount)
        renderShare(share, static_cast<std::uint32_t>(omp_get_thread_num()));
#else
        // A build without OpenMP (the browser's) does every task on this thread.
        renderShare(share, 0);
#endif
    }

    frameCounters = {};
    for (const ThreadState& state : threadStates) frameCounters += state.counters;
    if (!traceAll) orderRunsByCost();
}

void Renderer::orderRunsByCost() {
    // In place, and with ties broken by position: no allocation, and the same
    // order for the same costs.
    std::sort(runOrder.get(), runOrder.get() + runCount,
              [this](std::uint32_t a, std::uint32_t b) {
                  return runCost[a] != runCost[b] ? runCost[a] > runCost[b] : a < b;
              });
}

// One thread's part of a frame: it takes tasks from the frame's queue until
// none is left.
void Renderer::renderShare(const FrameShare& share, std::uint32_t thread) {
    ThreadState& state = threadStates[thread];
    // Each thread aims its own camera ray; only its direction changes.
    FrameContext frame{share, Ray(position, forward, 1, 1.0f), &state.counters,
                       state.rowColors.data(), state.runRows.data(), {}};
    flatScene.prepareOrigin(share.startMedium, frame.cameraRay.origin, frame.cameraTerms);
    if (traceAll) {
        SampleRecord* const row = frame.runRows;
        shareOut(taskCounter, height, [&](std::uint32_t y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                tracePoint(frame, x, y, row[x]);
                noteClass(x, y, SampleClass::Traced);
            }
            finishRow(frame, y, row);
        });
        return;
    }
    const std::uint32_t bands = gridHeight / 4;
    const std::uint32_t boundaries = runCount + 1;
    // One queue: first the grid rows where runs meet (and the last one), then
    // the runs, each after its two boundary rows.
    shareOut(taskCounter, boundaries + runCount, [&](std::uint32_t task) {
        if (task < boundaries) {
            rowTask(frame, std::min(task * bandsPerRun, bands) * 4, boundaryRow(task));
            boundaryDone[task].store(frameNumber, std::memory_order_release);
            return;
        }
        const std::uint32_t run = runOrder[task - boundaries];
        const std::uint64_t raysBefore = frame.counters->rays();
        waitUntilDone(boundaryDone[run], frameNumber);
        waitUntilDone(boundaryDone[run + 1], frameNumber);
        const std::uint32_t first = run * bandsPerRun;
        const std::uint32_t end = std::min(first + bandsPerRun, bands);
        const RunRows rows{boundaryRow(run), boundaryRow(run + 1), frame.runRows,
                           first * 4,        end * 4,              gridWidth + 1};
        for (std::uint32_t band = first; band < end; ++band) {
            if (band + 1 < end) rowTask(frame, (band + 1) * 4, rows.row((band + 1) * 4));
            bandTask(frame, band * 4, rows);
        }
        runCost[run] = frame.counters->rays() - raysBefore;
    });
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
        outputRow(frame.shared.pixels, y, row, frame.rowColors);
    }
    if (frameSamples) {
        std::copy(row, row + gridWidth + 1, frameSamples.get() + std::size_t{y} * (gridWidth + 1));
    }
}

void Renderer::tracePoint(FrameContext& frame, std::uint32_t x, std::uint32_t y,
                          SampleRecord& target) {
    frame.cameraRay.setDirection(viewDirection(static_cast<float>(x) - frame.shared.halfWidth,
                                               static_cast<float>(y) - frame.shared.halfHeight));
    ++frame.counters->tracedPoints;
    shade(flatScene, frame.shared.startMedium, frame.cameraRay, &frame.cameraTerms,
          *frame.shared.lights, target, RayKind::Camera, *frame.counters);
}
