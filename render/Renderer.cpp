#include "render/Renderer.h"

#include <algorithm>
#include <numeric>

#include "display/DisplayWindow.h"

Renderer::Renderer(DisplayWindow& window)
    : position{0.0f, 0.0f, 0.0f, 1.0f},
      right{1.0f, 0.0f, 0.0f, 0.0f},
      up{0.0f, 1.0f, 0.0f, 0.0f},
      forward{0.0f, 0.0f, 1.0f, 0.0f},
      // The identity matches the initial basis until the first setUp or lookAt.
      viewMatrix{{1.0f, 0.0f, 0.0f, 0.0f},
                 {0.0f, 1.0f, 0.0f, 0.0f},
                 {0.0f, 0.0f, 1.0f, 0.0f},
                 {0.0f, 0.0f, 0.0f, 1.0f}},
      window(&window),
      width(window.width),
      height(window.height),
      planeDistance(0),
      viewScale(5.0f),
      exposure(1.0f),
      maxDepth(3),
      gridWidth(gridSizeFor(width)),
      gridHeight(gridSizeFor(height)),
      runCount(runCountFor(gridHeight)),
      boundaryRows(std::make_unique<SampleRecord[]>(std::size_t{runCount + 1} * (gridWidth + 1))),
      boundaryDone(std::make_unique<std::atomic<std::uint32_t>[]>(runCount + 1)),
      runOrder(std::make_unique<std::uint32_t[]>(runCount)),
      runCost(std::make_unique<std::uint64_t[]>(runCount)) {
    // Top to bottom until a frame has measured the runs.
    std::iota(runOrder.get(), runOrder.get() + runCount, 0u);
    setViewScale(5.0f);
    toneTable.build(exposure, window.gamma);
    setThreadCount(1);
}

Renderer::~Renderer() = default;

std::uint32_t Renderer::gridSizeFor(std::uint32_t pictureSize) {
    std::uint32_t size = std::max(pictureSize, 4u);
    while (size % 4 > 1) ++size;
    return size;
}

void Renderer::setExposure(float value) {
    exposure = value;
    toneTable.build(exposure, window->gamma);
}

void Renderer::setThreadCount(std::uint32_t count) {
    threadCount = std::max(count, 1u);
    threadStates.assign(threadCount, ThreadState{});
    for (ThreadState& state : threadStates) {
        state.runRows.resize(std::size_t{rowsInsideARun} * (gridWidth + 1));
        state.rowColors.resize(width);
    }
}

void Renderer::setKeepSamples(bool keep) {
    if (!keep) {
        frameSamples.reset();
    } else if (!frameSamples) {
        frameSamples = std::make_unique<SampleRecord[]>(std::size_t{gridWidth + 1} * (gridHeight + 1));
    }
}

void Renderer::setKeepSampleClasses(bool keep) {
    if (!keep) {
        frameClasses.reset();
    } else if (!frameClasses) {
        const std::size_t count = std::size_t{gridWidth + 1} * (gridHeight + 1);
        frameClasses = std::make_unique<SampleClass[]>(count);
        std::fill_n(frameClasses.get(), count, SampleClass::None);
        classesTracedAll = traceAll;
    }
}

std::uint64_t Renderer::sampleMemoryBytes(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t threads) {
    const std::uint64_t rowLength = std::uint64_t{gridSizeFor(width)} + 1;
    const std::uint64_t rows = std::uint64_t{runCountFor(gridSizeFor(height))} + 1 +
                               std::uint64_t{std::max(threads, 1u)} * rowsInsideARun;
    return rows * rowLength * sizeof(SampleRecord);
}
