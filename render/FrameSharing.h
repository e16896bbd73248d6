#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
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
// and shows them. Bands go to threads in runs; the grid rows where two runs
// meet (boundary rows) are shared by both, and whichever of the two needs one
// first traces it while the other waits for it, if it must.
// Each thread owns a range of neighbouring runs, the same part of the picture
// frame after frame, split so that each range cost the same in the frame
// before (frames change little from one to the next), and works through it
// top to bottom: a run's top row is then the one it traced last, still in its
// own cache, and the rows of its part stay there from one frame to the next.
// Handing runs to whichever thread was free sent every row to another core's
// cache each frame, and a row traced by two threads at once took 1.7 times as
// long as by one. A thread done with its range takes the last run of the
// range with the most left, so that they still finish close together; once
// no run is left to start, it takes the second band of a run under way if
// its owner has not begun it yet. A whole run was the most a thread could be
// left waiting for at the end of a frame (a sixth of the threads' time with
// fifteen of them at 640 x 480); runs of one band would halve that too, but
// cost more all through the frame.
// Every sample is computed from the same samples as in the plain pass-by-pass
// order, so the picture does not depend on the order or the thread count.
class FrameSharing {
public:
    // Bands of four rows go to one thread in runs of this many: short enough
    // to share a frame out evenly, long enough to keep each run's rows cached.
    static constexpr std::uint32_t bandsPerRun = 2;
    // The rows between a run's two boundary rows.
    static constexpr std::uint32_t rowsInsideARun = bandsPerRun * 4 - 1;
    static_assert(bandsPerRun == 2, "a run is its first band and a second one another may take");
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
        // Which of the frame's threads this is, from 0.
        std::uint32_t index = 0;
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
    // shareBands. Returns when every thread is done. When `resplit`, the
    // runs are then shared out again by the costs just measured, for the
    // next frame.
    template <class Body>
    void runFrame(Body& body, bool resplit) {
        beginFrame(body);
        endFrame(resplit);
    }

    // The same in two halves: beginFrame starts body on the pool's threads
    // and returns at once, so that the caller can do other work meanwhile;
    // endFrame runs the caller's own share (what the others have not taken
    // of it by then) and returns when the frame is done. `body` must live
    // until then.
    template <class Body>
    void beginFrame(Body& body) {
        for (ThreadState& state : threadStates) state.counters = {};
        taskCounter.store(0, std::memory_order_relaxed);
        for (std::uint32_t t = 0; t < threadCount(); ++t) {
            ranges[t].span.store(packSpan(rangeStarts[t], rangeStarts[t + 1]),
                                 std::memory_order_relaxed);
        }
        ++frameNumber;
        bodyObject = &body;
        bodyCall = [](void* b, ThreadState& state) { (*static_cast<Body*>(b))(state); };
        running.store(threadCount(), std::memory_order_relaxed);
        frameStarted = std::chrono::steady_clock::now();
        pool->start(frameJob);
    }
    void endFrame(bool resplit);

    // From the start of the last frame until its last thread finished, in seconds.
    double lastFrameSeconds() const {
        return std::chrono::duration<double>(frameFinished - frameStarted).count();
    }

    // Splits `count` runs into `parts` ranges of neighbouring runs whose
    // costs are as near equal as the runs allow: range t is runs starts[t]
    // to starts[t + 1] - 1 (starts has parts + 1 entries). Every run counts
    // at least 1, so that runs that cast no ray are shared out too.
    static void splitByCost(const std::uint64_t* costs, std::uint32_t count, std::uint32_t parts,
                            std::uint32_t* starts);

    // What the last frame cost, summed over its threads.
    const RayCounters& lastFrameCounters() const { return frameCounters; }

    // Between frames, the frame's threads for other work: part(begin, end) on
    // every thread at once, for slices that cover 0 .. count - 1, returning
    // when all are done.
    template <class Part>
    void shareSlices(std::size_t count, Part&& part) {
        const std::uint32_t threads = threadCount();
        auto job = [&](std::uint32_t t) { part(count * t / threads, count * (t + 1) / threads); };
        pool->run(job);
    }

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
        auto boundary = [&](std::uint32_t index) {
            if (!claimBoundary(index)) return waitUntilDone(index);
            rowTask(std::min(index * bandsPerRun, bands) * 4, boundaryRow(index));
            boundaryDone[index].store(frameNumber, std::memory_order_release);
            boundaryDone[index].notify_all();
        };
        // False when another thread took the run's second band.
        auto doRun = [&](std::uint32_t run) {
            const std::uint64_t raysBefore = state.counters.rays();
            boundary(run);
            boundary(run + 1);
            const std::uint32_t first = run * bandsPerRun;
            const std::uint32_t end = std::min(first + bandsPerRun, bands);
            const RunRows rows{boundaryRow(run), boundaryRow(run + 1), state.runRows.data(),
                               first * 4,        end * 4,              gridWidth + 1};
            secondBandCost[run] = 0;
            if (!hasSecondBand(run)) {
                bandTask(first * 4, rows);
                runCost[run] = state.counters.rays() - raysBefore;
                return true;
            }
            SampleRecord* const middle = rows.row(first * 4 + 4);
            rowTask(first * 4 + 4, middle);
            middleRowOf[run] = middle;
            middleDone[run].store(frameNumber, std::memory_order_release);
            bandTask(first * 4, rows);
            const bool second = claimSecondBand(run);
            if (second) bandTask(first * 4 + 4, rows);
            runCost[run] = state.counters.rays() - raysBefore;
            return second;
        };
        std::uint32_t run = 0;
        // A thread whose second band another took starts no other run: that
        // one reads the band's top row from this one's rows, which must stay.
        // (No run is left to start by then anyway.) It may still fill other
        // runs' second bands below, which use only the rows before that one.
        bool lost = false;
        while (!lost && takeFront(ranges[state.index], run)) lost = !doRun(run);
        while (!lost && steal(run)) lost = !doRun(run);
        // The second bands not yet begun of the runs under way. All their grid
        // rows are done once the middle one is: a run's owner finishes both
        // boundary rows before it. A run whose owner is still tracing its
        // rows may offer its band a moment later: for a while, look again.
        for (int spin = 0; spin < boundarySpins; ++spin) {
            bool pending = false;
            for (run = 0; run < runCount; ++run) {
                if (!hasSecondBand(run)) continue;
                if (secondBandClaimed[run].load(std::memory_order_relaxed) == frameNumber) continue;
                if (middleDone[run].load(std::memory_order_acquire) != frameNumber) {
                    pending = true;
                    continue;
                }
                if (!claimSecondBand(run)) continue;
                const std::uint64_t raysBefore = state.counters.rays();
                const std::uint32_t top = run * bandsPerRun * 4 + 4;
                bandTask(top, RunRows{middleRowOf[run], boundaryRow(run + 1),
                                      state.runRows.data(), top, top + 4, gridWidth + 1});
                secondBandCost[run] = state.counters.rays() - raysBefore;
            }
            if (!pending) return;
            cpuRelax();
        }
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
    // thread that claimed it traces it at once and waits for nothing, so the
    // wait is short and always ends. With more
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
    // Only the last run of a grid with an odd number of bands has none.
    bool hasSecondBand(std::uint32_t run) const { return run * bandsPerRun + 1 < gridHeight / 4; }
    // True for the one thread that is to fill the second band of `run` this frame.
    bool claimSecondBand(std::uint32_t run) {
        if (secondBandClaimed[run].load(std::memory_order_relaxed) == frameNumber) return false;
        return secondBandClaimed[run].exchange(frameNumber, std::memory_order_relaxed) !=
               frameNumber;
    }

    // One thread's share of the frame begun; the last to finish notes the time.
    void runShare(std::uint32_t thread) {
        bodyCall(bodyObject, threadStates[thread]);
        if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            frameFinished = std::chrono::steady_clock::now();
        }
    }
    struct FrameJob {
        FrameSharing* sharing;
        void operator()(std::uint32_t thread) const { sharing->runShare(thread); }
    };

    // The states of `count` threads, the ranges they take, and the runs
    // shared out evenly among them.
    void useThreadStates(std::uint32_t count);

    // A thread's range of runs, front and back in one word, so that the
    // owner's claims from the front and other threads' from the back never
    // take the same run. On a cache line of its own.
    struct alignas(64) RunRange {
        std::atomic<std::uint64_t> span{0};
    };
    static std::uint64_t packSpan(std::uint32_t front, std::uint32_t back) {
        return std::uint64_t{front} << 32 | back;
    }
    // The next run from the front of `range`; false when it has none left.
    static bool takeFront(RunRange& range, std::uint32_t& run);
    // The last run of the range with the most runs left; false when all are empty.
    bool steal(std::uint32_t& run);
    // True for the one thread that is to trace boundary row `index` this frame.
    bool claimBoundary(std::uint32_t index) {
        if (boundaryDone[index].load(std::memory_order_acquire) == frameNumber) return false;
        return boundaryClaimed[index].exchange(frameNumber, std::memory_order_relaxed) !=
               frameNumber;
    }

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
    // Which frame each boundary grid row of the band runs was last claimed and
    // finished in; a run starts once both of its rows carry the current
    // frame's number as finished.
    std::unique_ptr<std::atomic<std::uint32_t>[]> boundaryClaimed;
    std::unique_ptr<std::atomic<std::uint32_t>[]> boundaryDone;
    // Where each run's middle grid row is (among its owner's rows), which
    // frame it was last finished in, and which frame the run's second band
    // was last claimed in.
    std::unique_ptr<SampleRecord*[]> middleRowOf;
    std::unique_ptr<std::atomic<std::uint32_t>[]> middleDone;
    std::unique_ptr<std::atomic<std::uint32_t>[]> secondBandClaimed;
    // What each run cost in the last frame (the rays it cast), and the first
    // run of each thread's range (threadCount() + 1 entries), split by those.
    std::unique_ptr<std::uint64_t[]> runCost;
    // What a run's second band cost when another thread filled it, else 0.
    std::unique_ptr<std::uint64_t[]> secondBandCost;
    std::unique_ptr<std::uint32_t[]> rangeStarts;
    std::unique_ptr<RunRange[]> ranges;
    RayCounters frameCounters;
    // The body of the frame under way, and the pool's job that runs it.
    void* bodyObject = nullptr;
    void (*bodyCall)(void*, ThreadState&) = nullptr;
    FrameJob frameJob{this};
    std::atomic<std::uint32_t> running{0};
    std::chrono::steady_clock::time_point frameStarted;
    std::chrono::steady_clock::time_point frameFinished;
};
