#include "render/FrameSharing.h"

#include <numeric>

FrameSharing::FrameSharing(std::uint32_t gridWidth, std::uint32_t gridHeight,
                           std::uint32_t pictureWidth)
    : gridWidth(gridWidth),
      gridHeight(gridHeight),
      pictureWidth(pictureWidth),
      runCount(runCountFor(gridHeight)),
      boundaryRows(std::make_unique<SampleRecord[]>(std::size_t{runCount + 1} * (gridWidth + 1))),
      boundaryDone(std::make_unique<std::atomic<std::uint32_t>[]>(runCount + 1)),
      runOrder(std::make_unique<std::uint32_t[]>(runCount)),
      runCost(std::make_unique<std::uint64_t[]>(runCount)) {
    // Top to bottom until a frame has measured the runs.
    std::iota(runOrder.get(), runOrder.get() + runCount, 0u);
    setThreadCount(1);
}

FrameSharing::~FrameSharing() = default;

std::uint64_t FrameSharing::sampleMemoryBytes(std::uint32_t gridWidth, std::uint32_t gridHeight,
                                              std::uint32_t threads) {
    const std::uint64_t rowLength = std::uint64_t{gridWidth} + 1;
    const std::uint64_t rows = std::uint64_t{runCountFor(gridHeight)} + 1 +
                               std::uint64_t{std::max(threads, 1u)} * rowsInsideARun;
    return rows * rowLength * sizeof(SampleRecord);
}

void FrameSharing::setThreadCount(std::uint32_t count) {
    count = std::max(count, 1u);
    if (pool && pool->size() == count) return;
    // The old threads end before the new ones start: never both at once.
    pool.reset();
    try {
        threadStates.assign(count, ThreadState{});
        for (ThreadState& state : threadStates) {
            state.runRows.resize(std::size_t{rowsInsideARun} * (gridWidth + 1));
            state.rowColors.resize(pictureWidth);
        }
        pool = std::make_unique<ThreadPool>(count);
    } catch (...) {
        // Still usable on the calling thread alone when the threads or their
        // memory could not be had.
        threadStates.resize(1);
        pool = std::make_unique<ThreadPool>(1);
        throw;
    }
}

void FrameSharing::orderRunsByCost() {
    // In place, and with ties broken by position: no allocation, and the same
    // order for the same costs.
    std::sort(runOrder.get(), runOrder.get() + runCount,
              [this](std::uint32_t a, std::uint32_t b) {
                  return runCost[a] != runCost[b] ? runCost[a] > runCost[b] : a < b;
              });
}
