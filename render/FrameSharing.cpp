/*
 * Sets up the threads that share a frame and decides which runs of bands each one works through.
 * Measured ray counts go through splitByCost into rangeStarts, from which beginFrame packs one
 * atomic range per thread for the next frame. During a frame a thread empties its own range from
 * the front with takeFront, then takes runs from the back of others with steal. Thread count
 * changes and endFrame's new split rewrite state the threads read, so both belong outside a
 * running frame.
 */
#include "render/FrameSharing.h"

#include <algorithm>

// The stamp arrays start at zero and beginFrame raises frameNumber before use, so in the first
// frame nothing counts as claimed or done.
FrameSharing::FrameSharing(std::uint32_t gridWidth, std::uint32_t gridHeight,
                           std::uint32_t pictureWidth)
    : gridWidth(gridWidth),
      gridHeight(gridHeight),
      pictureWidth(pictureWidth),
      runCount(runCountFor(gridHeight)),
      boundaryRows(std::make_unique<SampleRecord[]>(std::size_t{runCount + 1} * (gridWidth + 1))),
      boundaryClaimed(std::make_unique<std::atomic<std::uint32_t>[]>(runCount + 1)),
      boundaryDone(std::make_unique<std::atomic<std::uint32_t>[]>(runCount + 1)),
      middleRowOf(std::make_unique<SampleRecord*[]>(runCount)),
      middleDone(std::make_unique<std::atomic<std::uint32_t>[]>(runCount)),
      secondBandClaimed(std::make_unique<std::atomic<std::uint32_t>[]>(runCount)),
      runCost(std::make_unique<std::uint64_t[]>(runCount)),
      secondBandCost(std::make_unique<std::uint64_t[]>(runCount)) {
    setThreadCount(1);
}

FrameSharing::~FrameSharing() = default;

// A 640 x 480 grid has 60 runs, so four threads need 61 boundary rows + 4 * 7 inner rows = 89 rows
// of 641 samples.
std::uint64_t FrameSharing::sampleMemoryBytes(std::uint32_t gridWidth, std::uint32_t gridHeight,
                                              std::uint32_t threads) {
    const std::uint64_t rowLength = std::uint64_t{gridWidth} + 1;
    const std::uint64_t rows = std::uint64_t{runCountFor(gridHeight)} + 1 +
                               std::uint64_t{std::max(threads, 1u)} * rowsInsideARun;
    return rows * rowLength * sizeof(SampleRecord);
}

void FrameSharing::endFrame(bool resplit) {
    // The caller is thread 0 and works its share here; counters and costs are read only after
    // finish, when no thread still writes them.
    frameJob(0);
    pool->finish();
    frameCounters = {};
    for (const ThreadState& state : threadStates) frameCounters += state.counters;
    if (resplit) {
        // The owner's cost leaves out a second band that another thread filled: 700 rays and 300
        // make 1000 for the run.
        for (std::uint32_t run = 0; run < runCount; ++run) runCost[run] += secondBandCost[run];
        splitByCost(runCost.get(), runCount, threadCount(), rangeStarts.get());
    }
}

void FrameSharing::setThreadCount(std::uint32_t count) {
    count = std::max(count, 1u);
    // An unchanged count keeps the measured costs and the split made from them.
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
    threadStates.resize(count);
    // Until a frame has measured the runs, each thread takes as many of them.
    std::fill_n(runCost.get(), runCount, 0);
    rangeStarts = std::make_unique<std::uint32_t[]>(count + 1);
    ranges = std::make_unique<RunRange[]>(count);
    splitByCost(runCost.get(), runCount, count, rangeStarts.get());
    for (std::uint32_t t = 0; t < count; ++t) {
        ThreadState& state = threadStates[t];
        state.index = t;
        state.runRows.resize(std::size_t{rowsInsideARun} * (gridWidth + 1));
        state.rowColors.resize(pictureWidth);
    }
}

// With costs 5, 0, 0, 0 and two parts the weights are 6, 1, 1, 1: run 0 passes (12 <= 18), run 1
// does not (26 > 18), so starts becomes 0, 1, 4. A range may be empty, as when parts exceeds
// count.
void FrameSharing::splitByCost(const std::uint64_t* costs, std::uint32_t count,
                               std::uint32_t parts, std::uint32_t* starts) {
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
        // On failure span is reloaded with the current value, so the loop unpacks it afresh.
        // Relaxed order is enough: the claim hands over only an index, and finished rows are
        // published through the done stamps.
        if (range.span.compare_exchange_weak(span, packSpan(front + 1, back),
                                             std::memory_order_relaxed)) {
            run = front;
            return true;
        }
    }
}

bool FrameSharing::steal(std::uint32_t& run) {
    for (;;) {
        RunRange* victim = nullptr;
        std::uint32_t most = 0;
        for (std::uint32_t t = 0; t < threadCount(); ++t) {
            const std::uint64_t span = ranges[t].span.load(std::memory_order_relaxed);
            const auto front = static_cast<std::uint32_t>(span >> 32);
            const auto back = static_cast<std::uint32_t>(span);
            if (back > front && back - front > most) {
                most = back - front;
                victim = &ranges[t];
            }
        }
        if (victim == nullptr) return false;
        std::uint64_t span = victim->span.load(std::memory_order_relaxed);
        const auto front = static_cast<std::uint32_t>(span >> 32);
        const auto back = static_cast<std::uint32_t>(span);
        // Taken meanwhile: look again.
        if (front < back && victim->span.compare_exchange_strong(
                                span, packSpan(front, back - 1), std::memory_order_relaxed)) {
            run = back - 1;
            return true;
        }
    }
}
