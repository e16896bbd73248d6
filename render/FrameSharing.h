#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Maths.h"
#include "render/CpuRelax.h"
#include "render/RayCounters.h"
#include "render/SampleRecord.h"
#include "render/ThreadPool.h"

// How a frame is divided among threads, and the threads themselves.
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
class FrameSharing {
public:
    // Bands of four rows go to one thread in runs of this many: short enough
    // to share a frame out evenly, long enough to keep each run's rows cached.
    static constexpr std::uint32_t bandsPerRun = 2;
    // The rows between a run's two boundary rows.
    static constexpr std::uint32_t rowsInsideARun = bandsPerRun * 4 - 1;
    static std::uint32_t runCountFor(std::uint32_t gridRows) {
        return (gridRows / 4 + bandsPerRun - 1) / bandsPerRun;
    }
    // The memory the sample rows of a frame on this grid take with this many
    // threads, in bytes.
    static std::uint64_t sampleMemoryBytes(std::uint32_t gridWidth, std::uint32_t gridHeight,
                                           std::uint32_t threads);

    // The rows of one run of bands: its two boundary rows and the rows between,
    // which only the thread working on the run ever sees.
    struct RunRows {
        SampleRecord* top;
        SampleRecord* bottom;
        SampleRecord* inside;
        std::uint32_t firstRow;
        std::uint32_t lastRow;
        std::uint32_t rowLength;
        SampleRecord* row(std::uint32_t y) const {
            if (y == firstRow) return top;
            if (y == lastRow) return bottom;
            return inside + std::size_t{y - firstRow - 1} * rowLength;
        }
    };

    // What each thread keeps to itself, each on its own cache lines: its
    // counts (summed after the frame), the inner rows of the run it works on,
    // and a row of colours for the output step.
    struct alignas(64) ThreadState {
        RayCounters counters;
        std::vector<SampleRecord> runRows;
        std::vector<Color4> rowColors;
    };

    // A grid of gridWidth + 1 by gridHeight + 1 samples (gridHeight % 4 is 0
    // or 1) for a picture pictureWidth wide.
    FrameSharing(std::uint32_t gridWidth, std::uint32_t gridHeight, std::uint32_t pictureWidth);
    ~FrameSharing();

    FrameSharing(const FrameSharing&) = delete;
    FrameSharing& operator=(const FrameSharing&) = delete;

    // Threads that share each frame, the caller's among them; at least 1.
    void setThreadCount(std::uint32_t count);
    std::uint32_t threadCount() const { return static_cast<std::uint32_t>(threadStates.size()); }

    // Runs one frame: body(state) on every thread with that thread's own
    // state, the body sharing the frame's tasks out with shareRows or
    // shareBands. Returns when every thread is done. When `reorder`, the
    // runs are then sorted by the cost just measured for the next frame.
    template <class Body>
    void runFrame(Body& body, bool reorder) {
        for (ThreadState& state : threadStates) state.counters = {};
        taskCounter.store(0, std::memory_order_relaxed);
        ++frameNumber;
        auto job = [this, &body](std::uint32_t thread) { body(threadStates[thread]); };
        pool->run(job);
        frameCounters = {};
        for (const ThreadState& state : threadStates) frameCounters += state.counters;
        if (reorder) orderRunsByCost();
    }

    // What the last frame cost, summed over its threads.
    const RayCounters& lastFrameCounters() const { return frameCounters; }

    // Within runFrame's body: row(y) once for every y below `rows`, shared
    // among the threads that call it, each taking the next row as it becomes
    // free, since some rows cost far more than others.
    template <class Row>
    void shareRows(std::uint32_t rows, Row&& row) {
        shareOut(rows, row);
    }

    // Within runFrame's body: the band order above. rowTask(y, row) traces
    // grid row y into `row` and finishes it; bandTask(y, rows) fills the band
    // below grid row y, which `rows` holds.
    template <class RowTask, class BandTask>
    void shareBands(ThreadState& state, RowTask&& rowTask, BandTask&& bandTask) {
        const std::uint32_t bands = gridHeight / 4;
        const std::uint32_t boundaries = runCount + 1;
        // One queue: first the grid rows where runs meet (and the last one),
        // then the runs, each after its two boundary rows.
        shareOut(boundaries + runCount, [&](std::uint32_t task) {
            if (task < boundaries) {
                rowTask(std::min(task * bandsPerRun, bands) * 4, boundaryRow(task));
                boundaryDone[task].store(frameNumber, std::memory_order_release);
                boundaryDone[task].notify_all();
                return;
            }
            const std::uint32_t run = runOrder[task - boundaries];
            const std::uint64_t raysBefore = state.counters.rays();
            waitUntilDone(run);
            waitUntilDone(run + 1);
            const std::uint32_t first = run * bandsPerRun;
            const std::uint32_t end = std::min(first + bandsPerRun, bands);
            const RunRows rows{boundaryRow(run), boundaryRow(run + 1), state.runRows.data(),
                               first * 4,        end * 4,              gridWidth + 1};
            for (std::uint32_t band = first; band < end; ++band) {
                if (band + 1 < end) rowTask((band + 1) * 4, rows.row((band + 1) * 4));
                bandTask(band * 4, rows);
            }
            runCost[run] = state.counters.rays() - raysBefore;
        });
    }

private:
    // Runs body(0) to body(count - 1), each once, shared among the threads
    // that call it with the frame's counter, which is touched once per task
    // of many rows.
    template <class Body>
    void shareOut(std::uint32_t count, Body&& body) {
        for (std::uint32_t i = taskCounter.fetch_add(1, std::memory_order_relaxed); i < count;
             i = taskCounter.fetch_add(1, std::memory_order_relaxed)) {
            body(i);
        }
    }

    // Until another thread has finished boundary row `index` this frame. The
    // rows are handed out before any run that needs them, to threads that
    // wait for nothing, so the wait is short and always ends. With more
    // threads than free cores, the row's thread may itself be waiting for a
    // core: after a short spin the waiter sleeps and gives it its core. (The
    // browser's page thread may not sleep, so there every wait spins.)
    void waitUntilDone(std::uint32_t index) const {
        const std::atomic<std::uint32_t>& done = boundaryDone[index];
        for (int spin = 0; spin < boundarySpins; ++spin) {
            if (done.load(std::memory_order_acquire) == frameNumber) return;
            cpuRelax();
        }
#if !defined(__EMSCRIPTEN__)
        for (std::uint32_t seen = done.load(std::memory_order_acquire); seen != frameNumber;
             seen = done.load(std::memory_order_acquire)) {
            done.wait(seen, std::memory_order_acquire);
        }
#else
        while (done.load(std::memory_order_acquire) != frameNumber) cpuRelax();
#endif
    }
    // About 0.1 ms: a boundary row usually takes less, and a thread that
    // waits longer is likely waiting on a thread without a core.
    static constexpr int boundarySpins = 4096;

    // The grid rows where two runs meet (and the last one), shared by both runs.
    SampleRecord* boundaryRow(std::uint32_t index) {
        return boundaryRows.get() + std::size_t{index} * (gridWidth + 1);
    }

    // After a frame: the runs sorted by the cost just measured, costliest first.
    void orderRunsByCost();

    std::uint32_t gridWidth;
    std::uint32_t gridHeight;
    std::uint32_t pictureWidth;
    // runCountFor(gridHeight), fixed with the size.
    std::uint32_t runCount;
    std::unique_ptr<SampleRecord[]> boundaryRows;
    std::vector<ThreadState> threadStates;
    std::unique_ptr<ThreadPool> pool;
    // The next task of a frame, shared by the frame's threads. On a cache line
    // of its own: every claim of a task would otherwise take the line with
    // the fields next to it away from every other thread.
    alignas(64) std::atomic<std::uint32_t> taskCounter{0};
    alignas(64) std::uint32_t frameNumber = 0;
    // Which frame each boundary grid row of the band runs was last finished
    // in; a run starts once both of its rows carry the current frame's number.
    std::unique_ptr<std::atomic<std::uint32_t>[]> boundaryDone;
    // The runs in the order they are handed out, and what each cost in the
    // last frame (the rays it cast): the order is sorted by those costs after
    // every frame.
    std::unique_ptr<std::uint32_t[]> runOrder;
    std::unique_ptr<std::uint64_t[]> runCost;
    RayCounters frameCounters;
};
