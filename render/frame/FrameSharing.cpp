#include "render/frame/FrameSharing.h"

#include <algorithm>
#include <vector>

FrameSharing::FrameSharing(std::uint32_t gridWidth, std::uint32_t gridHeight,
                           std::uint32_t pictureWidth)
    : gridWidth(gridWidth),
      gridHeight(gridHeight),
      pictureWidth(pictureWidth),
      runCount(runCountFor(gridHeight)) {
    frameIn(0);
    setThreadCount(1);
}

FrameSharing::~FrameSharing() = default;

FrameSharing::Frame& FrameSharing::frameIn(std::uint32_t slot) {
    std::unique_ptr<Frame>& frame = frames[slot];
    if (frame) return *frame;
    auto made = std::make_unique<Frame>();
    made->boundaryRows =
        std::make_unique<SampleRecord[]>(std::size_t{runCount + 1} * (gridWidth + 1));
    made->boundaryClaimed = std::make_unique<std::atomic<std::uint32_t>[]>(runCount + 1);
    made->boundaryDone = std::make_unique<std::atomic<std::uint32_t>[]>(runCount + 1);
    made->middleRowOf = std::make_unique<SampleRecord*[]>(runCount);
    made->middleDone = std::make_unique<std::atomic<std::uint32_t>[]>(runCount);
    made->secondBandClaimed = std::make_unique<std::atomic<std::uint32_t>[]>(runCount);
    made->runCost = std::make_unique<std::uint64_t[]>(runCount);
    made->secondBandCost = std::make_unique<std::uint64_t[]>(runCount);
    made->job = FrameJob{this, made.get()};
    if (threads != 0) sizeFrame(*made, slot, threads);
    frame = std::move(made);
    return *frame;
}

void FrameSharing::sizeFrame(Frame& frame, std::uint32_t slot, std::uint32_t count) {
    frame.ranges = std::make_unique<RunRange[]>(count);
    frame.threadStates.resize(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        ThreadState& state = frame.threadStates[t];
        state.index = t;
        state.slot = slot;
        state.runRows.resize(std::size_t{rowsInsideARun} * (gridWidth + 1));
        state.rowColors.resize(pictureWidth);
    }
}

std::uint64_t FrameSharing::sampleMemoryBytes(std::uint32_t gridWidth, std::uint32_t gridHeight,
                                              std::uint32_t threads) {
    const std::uint64_t rowLength = std::uint64_t{gridWidth} + 1;
    const std::uint64_t rows = std::uint64_t{runCountFor(gridHeight)} + 1 +
                               std::uint64_t{std::max(threads, 1u)} * rowsInsideARun;
    // With threads of its own, a frame may be begun before the last has
    // ended, each with rows of its own.
    const std::uint64_t frames = threads > 1 ? 2 : 1;
    return frames * rows * rowLength * sizeof(SampleRecord);
}

void FrameSharing::endFrame(bool resplit) {
    // The oldest frame under way.
    Frame& frame = *frames[oldestFrameSlot()];
    frame.job(0);
    pool->finish();
    --framesInFlight;
    frameCounters = {};
    for (const ThreadState& state : frame.threadStates) frameCounters += state.counters;
    // A frame begun while the one before was still under way counts from the
    // moment that one was done, so that the times of frames drawn one after
    // another never overlap and add up to no more than the run. (The frames
    // end in the order begun: every thread passes through each in turn.)
    const auto start = std::max(frame.started, lastFinished);
    lastSeconds = std::chrono::duration<double>(frame.finished - start).count();
    lastFinished = frame.finished;
    if (resplit) {
        for (std::uint32_t run = 0; run < runCount; ++run) {
            frame.runCost[run] += frame.secondBandCost[run];
        }
        splitByCost(frame.runCost.get(), runCount, threadCount(), rangeStarts.get());
    }
}

void FrameSharing::setThreadCount(std::uint32_t count) {
    count = std::max(count, 1u);
    if (pool && pool->size() == count) return;
    // The old threads end before the new ones start: never both at once.
    pool.reset();
    try {
        useThreadStates(count);
        pool = std::make_unique<ThreadPool>(count);
    } catch (...) {
        // Still usable on the calling thread alone when the threads or their
        // memory could not be had.
        useThreadStates(1);
        pool = std::make_unique<ThreadPool>(1);
        throw;
    }
}

void FrameSharing::useThreadStates(std::uint32_t count) {
    for (std::uint32_t slot = 0; slot < 2; ++slot) {
        if (frames[slot]) sizeFrame(*frames[slot], slot, count);
    }
    // Until a frame has measured the runs, each thread takes as many of them.
    rangeStarts = std::make_unique<std::uint32_t[]>(count + 1);
    const std::vector<std::uint64_t> unmeasured(runCount, 0);
    splitByCost(unmeasured.data(), runCount, count, rangeStarts.get());
    threads = count;
}

void FrameSharing::splitByCost(const std::uint64_t* costs, std::uint32_t count, std::uint32_t parts,
                               std::uint32_t* starts) {
    std::uint64_t total = 0;
    for (std::uint32_t run = 0; run < count; ++run) total += costs[run] + 1;
    // A run goes to the range its middle falls in: range t ends before the
    // first run whose middle lies beyond t / parts of the whole, which in
    // whole numbers reads parts (2 before + cost) > 2 total t.
    starts[0] = 0;
    std::uint64_t before = 0;
    std::uint32_t run = 0;
    for (std::uint32_t t = 1; t < parts; ++t) {
        while (run < count && parts * (2 * before + costs[run] + 1) <= 2 * total * t) {
            before += costs[run++] + 1;
        }
        starts[t] = run;
    }
    starts[parts] = count;
}

bool FrameSharing::takeFront(RunRange& range, std::uint32_t& run) {
    std::uint64_t span = range.span.load(std::memory_order_relaxed);
    for (;;) {
        const auto front = static_cast<std::uint32_t>(span >> 32);
        const auto back = static_cast<std::uint32_t>(span);
        if (front >= back) return false;
        if (range.span.compare_exchange_weak(span, packSpan(front + 1, back),
                                             std::memory_order_relaxed)) {
            run = front;
            return true;
        }
    }
}

bool FrameSharing::steal(Frame& frame, std::uint32_t& run) {
    for (;;) {
        RunRange* victim = nullptr;
        std::uint32_t most = 0;
        for (std::uint32_t t = 0; t < threadCount(); ++t) {
            const std::uint64_t span = frame.ranges[t].span.load(std::memory_order_relaxed);
            const auto front = static_cast<std::uint32_t>(span >> 32);
            const auto back = static_cast<std::uint32_t>(span);
            if (back > front && back - front > most) {
                most = back - front;
                victim = &frame.ranges[t];
            }
        }
        if (victim == nullptr) return false;
        std::uint64_t span = victim->span.load(std::memory_order_relaxed);
        const auto front = static_cast<std::uint32_t>(span >> 32);
        const auto back = static_cast<std::uint32_t>(span);
        // Taken meanwhile: look again.
        if (front < back && victim->span.compare_exchange_strong(span, packSpan(front, back - 1),
                                                                 std::memory_order_relaxed)) {
            run = back - 1;
            return true;
        }
    }
}
