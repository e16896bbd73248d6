/*
 * Sets up the renderer and applies its settings; no drawing happens here. A setting that other
 * state depends on is passed on at once: exposure into the tone table, the instruction set into
 * both frame copies and the two row functions. The optional sample and class arrays are null while
 * switched off.
 */
#include "render/Renderer.h"

#include <algorithm>

#include "display/DisplayWindow.h"

// Members initialise in declaration order, so sharing must stay declared after the grid sizes it
// takes, and those after width and height.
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
      sharing(gridWidth, gridHeight, width) {
    setViewScale(5.0f);
    toneTable.build(exposure, window.gamma);
    // Each frame's place reads its own copies, whichever frame takes it.
    for (FrameCopies& copies : frameCopies) {
        // These point into the renderer's own members, which holds because it can be neither
        // copied nor moved.
        copies.share.scene = &copies.flatScene;
        copies.share.surfaceColors = &copies.surfaceColors;
        copies.share.lights = &copies.lights;
        copies.body = {this, &copies.share};
    }
}

Renderer::~Renderer() = default;

std::uint32_t Renderer::gridSizeFor(std::uint32_t pictureSize) {
    // Sizes up to 4 give 4; 5 stays, its remainder being 1; 6 goes through 7 to 8.
    std::uint32_t size = std::max(pictureSize, 4u);
    while (size % 4 > 1) ++size;
    return size;
}

void Renderer::setExposure(float value) {
    exposure = value;
    toneTable.build(exposure, window->gamma);
}

void Renderer::setSimdTarget(SimdTarget target) {
    simdTarget = target;
    for (FrameCopies& copies : frameCopies) copies.flatScene.setSimdTarget(target);
    writePixelRow = pixelRowWriter(target);
    fillRow = rowFill(target);
}

void Renderer::setThreadCount(std::uint32_t count) { sharing.setThreadCount(count); }

void Renderer::setKeepSamples(bool keep) {
    if (!keep) {
        frameSamples.reset();
    } else if (!frameSamples) {
        // Reached only when no array exists, so asking again keeps the samples already there.
        frameSamples = std::make_unique<SampleRecord[]>(std::size_t{gridWidth + 1} * (gridHeight + 1));
    }
}

void Renderer::setKeepSampleClasses(bool keep) {
    if (!keep) {
        frameClasses.reset();
    } else if (!frameClasses) {
        // Widened before multiplying, so the product is formed in size_t.
        const std::size_t count = std::size_t{gridWidth + 1} * (gridHeight + 1);
        frameClasses = std::make_unique<SampleClass[]>(count);
        std::fill_n(frameClasses.get(), count, SampleClass::None);
        classesTracedAll = traceAll;
    }
}

std::uint64_t Renderer::sampleMemoryBytes(std::uint32_t width, std::uint32_t height,
                                          std::uint32_t threads) {
    return FrameSharing::sampleMemoryBytes(gridSizeFor(width), gridSizeFor(height), threads);
}
