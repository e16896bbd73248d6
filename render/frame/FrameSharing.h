#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Maths.h"
#include "render/frame/CpuRelax.h"
#include "render/frame/ThreadPool.h"
#include "render/sample/RayCounters.h"
#include "render/sample/SampleRecord.h"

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
// own cache, and the rows of its part stay there from one frame to the next
// (runs handed to whichever thread is free would send every row to another
// core's cache each frame). A thread done with its range takes the last run of the
// range with the most left, so that they still finish close together; once
// no run is left to start, it takes the second band of a run under way if
// its owner has not begun it yet, so a whole run is the most a thread can be
// left waiting for at the end of a frame; runs of one band would halve that
// too, but cost more all through the frame.
// Two frames may be under way at once, each with its own boundary rows, run
// states and thread states: a thread with nothing left of one goes on to the
// next, which the caller begins while the first is drawn, instead of waiting
// for the first's last rows.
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

    // What each thread keeps to itself in a frame, each on its own cache
    // lines: its counts (summed after the frame), the inner rows of the run
    // it works on, and a row of colours for the output step. Each of the two
    // frames that may be under way has its own, as a thread whose second
    // band another took still lends that one its rows when it goes on to the
    // next frame.
    struct alignas(64) ThreadState {
        RayCounters counters;
        // Which of the frame's threads this is, from 0.
        std::uint32_t index = 0;
        // Which frame's place (nextFrameSlot) it belongs to.
        std::uint32_t slot = 0;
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
    std::uint32_t threadCount() const { return threads; }

    // Runs one frame: body(state) on every thread with that thread's own
    // state, the body sharing the frame's tasks out with shareRows or
    // shareBands. Returns when every thread is done. When `resplit`, the
    // runs are then shared out again by the costs just measured, for the
    // frames begun after.
    template <class Body>
    void runFrame(Body& body, bool resplit) {
        beginFrame(body);
        endFrame(resplit);
    }

    // The same in two halves: beginFrame starts body on the pool's threads
    // and returns at once, so that the caller can do other work meanwhile;
    // endFrame runs the caller's own share (what the others have not taken
    // of it by then) of the oldest frame begun and not ended, and returns
    // when that frame is done. `body` must live until then. A second frame
    // may be begun before the first is ended: each thread goes on to it as
    // soon as it has nothing left of the first, which then ends without
    // every thread but its last waiting for it. Not more than two.
    template <class Body>
    void beginFrame(Body& body) {
        const std::uint32_t slot = nextFrameSlot();
        Frame& frame = frameIn(slot);
        for (ThreadState& state : frame.threadStates) state.counters = {};
        frame.taskCounter.store(0, std::memory_order_relaxed);
        for (std::uint32_t t = 0; t < threadCount(); ++t) {
            frame.ranges[t].span.store(packSpan(rangeStarts[t], rangeStarts[t + 1]),
                                       std::memory_order_relaxed);
        }
        frame.number = lastFrameBegun.load(std::memory_order_relaxed) + 1;
        frame.bodyObject = &body;
        frame.bodyCall = [](void* b, ThreadState& state) { (*static_cast<Body*>(b))(state); };
        frame.running.store(threadCount(), std::memory_order_relaxed);
        lastSlot = slot;
        ++framesInFlight;
        lastFrameBegun.store(frame.number, std::memory_order_relaxed);
        pool->start(frame.job);
    }
    void endFrame(bool resplit);
    // The place of the oldest frame under way, which endFrame ends.
    std::uint32_t oldestFrameSlot() const { return framesInFlight == 2 ? 1 - lastSlot : lastSlot; }
    // Frames begun and not yet ended: 0, 1 or 2.
    std::uint32_t framesUnderWay() const { return framesInFlight; }
    // Which of the two frames' places the next beginFrame uses, 0 or 1: the
    // last frame's again when none is under way (its rows are still in the
    // caches), else the other.
    std::uint32_t nextFrameSlot() const { return framesInFlight == 0 ? lastSlot : 1 - lastSlot; }

    // From the start of the last frame ended (when its first thread began
    // it, or the frame before was done, whichever was later) until its last
    // thread finished, in seconds.
    double lastFrameSeconds() const { return lastSeconds; }

    // Splits `count` runs into `parts` ranges of neighbouring runs whose
    // costs are as near equal as the runs allow: range t is runs starts[t]
    // to starts[t + 1] - 1 (starts has parts + 1 entries). Every run counts
    // at least 1, so that runs that cast no ray are shared out too.
    static void splitByCost(const std::uint64_t* costs, std::uint32_t count, std::uint32_t parts,
                            std::uint32_t* starts);

    // What the last frame cost, summed over its threads.
    const RayCounters& lastFrameCounters() const { return frameCounters; }

    // Between frames (none under way), the frame's threads for other work:
    // part(begin, end) on every thread at once, for slices that cover
    // 0 .. count - 1, returning when all are done.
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
    void shareRows(ThreadState& state, std::uint32_t rows, Row&& row) {
        shareOut(*frames[state.slot], rows, row);
    }

    // Within runFrame's body: the band order above. rowTask(y, row) traces
    // grid row y into `row` and finishes it; bandTask(y, rows) fills the band
    // below grid row y, which `rows` holds.
    template <class RowTask, class BandTask>
    void shareBands(ThreadState& state, RowTask&& rowTask, BandTask&& bandTask) {
        Frame& frame = *frames[state.slot];
        const std::uint32_t bands = gridHeight / 4;
        auto boundary = [&](std::uint32_t index) {
            if (!claimBoundary(frame, index)) return waitUntilDone(frame, index);
            rowTask(std::min(index * bandsPerRun, bands) * 4, boundaryRow(frame, index));
            frame.boundaryDone[index].store(frame.number, std::memory_order_release);
            frame.boundaryDone[index].notify_all();
        };
        // False when another thread took the run's second band.
        auto doRun = [&](std::uint32_t run) {
            const std::uint64_t raysBefore = state.counters.rays();
            boundary(run);
            boundary(run + 1);
            const std::uint32_t first = run * bandsPerRun;
            const std::uint32_t end = std::min(first + bandsPerRun, bands);
            const RunRows rows{boundaryRow(frame, run),
                               boundaryRow(frame, run + 1),
                               state.runRows.data(),
                               first * 4,
                               end * 4,
                               gridWidth + 1};
            frame.secondBandCost[run] = 0;
            if (!hasSecondBand(run)) {
                bandTask(first * 4, rows);
                frame.runCost[run] = state.counters.rays() - raysBefore;
                return true;
            }
            SampleRecord* const middle = rows.row(first * 4 + 4);
            rowTask(first * 4 + 4, middle);
            frame.middleRowOf[run] = middle;
            frame.middleDone[run].store(frame.number, std::memory_order_release);
            bandTask(first * 4, rows);
            const bool second = claimSecondBand(frame, run);
            if (second) bandTask(first * 4 + 4, rows);
            frame.runCost[run] = state.counters.rays() - raysBefore;
            return second;
        };
        std::uint32_t run = 0;
        // A thread whose second band another took starts no other run: that
        // one reads the band's top row from this one's rows, which must stay.
        // (No run is left to start by then anyway.) It may still fill other
        // runs' second bands below, which use only the rows before that one.
        bool lost = false;
        while (!lost && takeFront(frame.ranges[state.index], run)) lost = !doRun(run);
        while (!lost && steal(frame, run)) lost = !doRun(run);
        // The second bands not yet begun of the runs under way. All their grid
        // rows are done once the middle one is: a run's owner finishes both
        // boundary rows before it. A run whose owner is still tracing its
        // rows may offer its band a moment later: for a while, look again,
        // unless the next frame has been begun, which has more to do.
        for (int spin = 0; spin < boundarySpins; ++spin) {
            bool pending = false;
            for (run = 0; run < runCount; ++run) {
                if (!hasSecondBand(run)) continue;
                if (frame.secondBandClaimed[run].load(std::memory_order_relaxed) == frame.number) {
                    continue;
                }
                if (frame.middleDone[run].load(std::memory_order_acquire) != frame.number) {
                    pending = true;
                    continue;
                }
                if (!claimSecondBand(frame, run)) continue;
                const std::uint64_t raysBefore = state.counters.rays();
                const std::uint32_t top = run * bandsPerRun * 4 + 4;
                bandTask(top, RunRows{frame.middleRowOf[run], boundaryRow(frame, run + 1),
                                      state.runRows.data(), top, top + 4, gridWidth + 1});
                frame.secondBandCost[run] = state.counters.rays() - raysBefore;
            }
            if (!pending || nextFrameBegun(frame)) return;
            cpuRelax();
        }
    }

private:
    // Everything of one frame under way that its threads share. Two frames
    // may be under way at once, each in a place of its own.
    struct Frame;
    // The pool's job of a frame: that frame's share on each thread.
    struct FrameJob {
        FrameSharing* sharing;
        Frame* frame;
        void operator()(std::uint32_t thread) const { sharing->runShare(*frame, thread); }
    };
    // A thread's range of runs, front and back in one word, so that the
    // owner's claims from the front and other threads' from the back never
    // take the same run. On a cache line of its own.
    struct alignas(64) RunRange {
        std::atomic<std::uint64_t> span{0};
    };
    struct Frame {
        // The next task of a frame, shared by the frame's threads. On a cache
        // line of its own: every claim of a task would otherwise take the line
        // with the fields next to it away from every other thread.
        alignas(64) std::atomic<std::uint32_t> taskCounter{0};
        // This frame's number among all frames, from 1.
        alignas(64) std::uint32_t number = 0;
        // The grid rows where two runs meet (and the last one), shared by both runs.
        std::unique_ptr<SampleRecord[]> boundaryRows;
        // Which frame each boundary grid row of the band runs was last claimed
        // and finished in; a run starts once both of its rows carry the
        // frame's number as finished.
        std::unique_ptr<std::atomic<std::uint32_t>[]> boundaryClaimed;
        std::unique_ptr<std::atomic<std::uint32_t>[]> boundaryDone;
        // Where each run's middle grid row is (among its owner's rows), which
        // frame it was last finished in, and which frame the run's second band
        // was last claimed in.
        std::unique_ptr<SampleRecord*[]> middleRowOf;
        std::unique_ptr<std::atomic<std::uint32_t>[]> middleDone;
        std::unique_ptr<std::atomic<std::uint32_t>[]> secondBandClaimed;
        // What each run cost (the rays it cast), and what a run's second band
        // cost when another thread filled it, else 0.
        std::unique_ptr<std::uint64_t[]> runCost;
        std::unique_ptr<std::uint64_t[]> secondBandCost;
        // Each thread's range of runs in this frame, and its own state.
        std::unique_ptr<RunRange[]> ranges;
        std::vector<ThreadState> threadStates;
        // The body of the frame, and the pool's job that runs it.
        void* bodyObject = nullptr;
        void (*bodyCall)(void*, ThreadState&) = nullptr;
        FrameJob job{nullptr, nullptr};
        // The threads not yet done with the frame, and when its first began
        // and its last finished.
        std::atomic<std::uint32_t> running{0};
        std::atomic<std::uint32_t> startNoted{0};
        std::chrono::steady_clock::time_point started;
        std::chrono::steady_clock::time_point finished;
    };

    // Runs body(0) to body(count - 1), each once, shared among the threads
    // that call it with the frame's counter, which is touched once per task
    // of many rows.
    template <class Body>
    static void shareOut(Frame& frame, std::uint32_t count, Body&& body) {
        std::atomic<std::uint32_t>& counter = frame.taskCounter;
        for (std::uint32_t i = counter.fetch_add(1, std::memory_order_relaxed); i < count;
             i = counter.fetch_add(1, std::memory_order_relaxed)) {
            body(i);
        }
    }

    // Until another thread has finished boundary row `index` this frame. The
    // thread that claimed it traces it at once and waits for nothing, so the
    // wait is short and always ends. With more
    // threads than free cores, the row's thread may itself be waiting for a
    // core: after a short spin the waiter sleeps and gives it its core. (The
    // browser's page thread may not sleep, so there every wait spins.)
    static void waitUntilDone(const Frame& frame, std::uint32_t index) {
        const std::atomic<std::uint32_t>& done = frame.boundaryDone[index];
        for (int spin = 0; spin < boundarySpins; ++spin) {
            if (done.load(std::memory_order_acquire) == frame.number) return;
            cpuRelax();
        }
#if !defined(__EMSCRIPTEN__)
        for (std::uint32_t seen = done.load(std::memory_order_acquire); seen != frame.number;
             seen = done.load(std::memory_order_acquire)) {
            done.wait(seen, std::memory_order_acquire);
        }
#else
        while (done.load(std::memory_order_acquire) != frame.number) cpuRelax();
#endif
    }
    // About 0.1 ms: a boundary row usually takes less, and a thread that
    // waits longer is likely waiting on a thread without a core.
    static constexpr int boundarySpins = 4096;

    SampleRecord* boundaryRow(Frame& frame, std::uint32_t index) const {
        return frame.boundaryRows.get() + std::size_t{index} * (gridWidth + 1);
    }
    // Only the last run of a grid with an odd number of bands has none.
    bool hasSecondBand(std::uint32_t run) const { return run * bandsPerRun + 1 < gridHeight / 4; }
    // True for the one thread that is to fill the second band of `run` this frame.
    static bool claimSecondBand(Frame& frame, std::uint32_t run) {
        std::atomic<std::uint32_t>& claimed = frame.secondBandClaimed[run];
        if (claimed.load(std::memory_order_relaxed) == frame.number) return false;
        return claimed.exchange(frame.number, std::memory_order_relaxed) != frame.number;
    }
    // Whether the frame after `frame` has been begun, for its threads to go on to.
    bool nextFrameBegun(const Frame& frame) const {
        return lastFrameBegun.load(std::memory_order_relaxed) != frame.number;
    }

    // One thread's share of a frame: the first to begin notes the time, and
    // so does the last to finish.
    void runShare(Frame& frame, std::uint32_t thread) {
        if (frame.startNoted.exchange(frame.number, std::memory_order_relaxed) != frame.number) {
            frame.started = std::chrono::steady_clock::now();
        }
        frame.bodyCall(frame.bodyObject, frame.threadStates[thread]);
        if (frame.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            frame.finished = std::chrono::steady_clock::now();
        }
    }

    // The frame in place `slot`, its memory had the first time it is used.
    Frame& frameIn(std::uint32_t slot);
    // Sizes a frame's ranges and states for `count` threads.
    void sizeFrame(Frame& frame, std::uint32_t slot, std::uint32_t count);
    // The states of `count` threads, the ranges they take, and the runs
    // shared out evenly among them.
    void useThreadStates(std::uint32_t count);

    static std::uint64_t packSpan(std::uint32_t front, std::uint32_t back) {
        return std::uint64_t{front} << 32 | back;
    }
    // The next run from the front of `range`; false when it has none left.
    static bool takeFront(RunRange& range, std::uint32_t& run);
    // The last run of the range with the most runs left; false when all are empty.
    bool steal(Frame& frame, std::uint32_t& run);
    // True for the one thread that is to trace boundary row `index` this frame.
    static bool claimBoundary(Frame& frame, std::uint32_t index) {
        if (frame.boundaryDone[index].load(std::memory_order_acquire) == frame.number) return false;
        return frame.boundaryClaimed[index].exchange(frame.number, std::memory_order_relaxed) !=
               frame.number;
    }

    std::uint32_t gridWidth;
    std::uint32_t gridHeight;
    std::uint32_t pictureWidth;
    // runCountFor(gridHeight), fixed with the size.
    std::uint32_t runCount;
    std::uint32_t threads = 0;
    std::unique_ptr<Frame> frames[2];
    std::unique_ptr<ThreadPool> pool;
    // The number of the last frame begun, written by the caller and read by
    // the frames' threads while they wait; and the caller's own: the place
    // that frame took, and how many frames are under way.
    std::atomic<std::uint32_t> lastFrameBegun{0};
    std::uint32_t lastSlot = 0;
    std::uint32_t framesInFlight = 0;
    // The first run of each thread's range (threadCount() + 1 entries),
    // split by the costs of the last frame ended, for the frames begun after it.
    std::unique_ptr<std::uint32_t[]> rangeStarts;
    RayCounters frameCounters;
    double lastSeconds = 0;
    std::chrono::steady_clock::time_point lastFinished;
};
