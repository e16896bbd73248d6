#include "render/Renderer.h"

#include <algorithm>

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
      samples(new SampleRecord[static_cast<std::size_t>(gridWidth + 1) * (gridHeight + 1)]()) {
    setViewScale(5.0f);
    boundaryDone = std::make_unique<std::atomic<std::uint32_t>[]>(runCount() + 1);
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
    threadCounters.assign(threadCount, ThreadCounters{});
    for (ThreadCounters& slot : threadCounters) slot.rowColors.resize(width);
}
