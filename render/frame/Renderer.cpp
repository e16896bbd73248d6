/*
 * Draws a frame by copying the scene, lights and camera into one of two frame slots, then letting
 * a pool of threads trace rows of samples and turn them into pixels. beginRender fills the slot
 * and starts the threads, and finishRender ends the oldest frame begun. Each thread runs
 * renderShare, which passes every finished row to finishRow. Settings such as the tone table, the
 * kernels and the trace mode are shared by both slots, so they may change only between frames.
 */
#include "render/frame/Renderer.h"

#include <algorithm>

#include "render/refine/RefinementSteps.h"
#include "render/shade/PointTracer.h"
#include "scene/SceneObject.h"

Renderer::Renderer(std::uint32_t width, std::uint32_t height, float gamma)
    : camera(width, height),
      width(width),
      height(height),
      gamma(gamma),
      exposure(1.0f),
      gridWidth(gridSizeFor(width)),
      gridHeight(gridSizeFor(height)),
      sharing(gridWidth, gridHeight, width) {
    toneTable.build(exposure, gamma);
    // Only the slots are made here; each stays null until its thread first draws in that frame
    // place.
    for (auto& waves : threadWaves) waves.resize(sharing.threadCount());
    // Each frame's place reads its own copies, whichever frame takes it.
    for (FrameCopies& copies : frameCopies) {
        copies.share.scene = &copies.flatScene;
        copies.share.surfaceColors = &copies.surfaceColors;
        copies.share.lights = &copies.lights;
        // These pointers lead into the renderer's own members, which stay put because it can't be
        // copied.
        copies.body = {this, &copies.share};
    }
}

Renderer::~Renderer() = default;

// Takes at most two steps up: 1080 and 1081 stay (remainders 0 and 1), 1082 becomes 1084, and
// anything below 4 becomes 4.
std::uint32_t Renderer::gridSizeFor(std::uint32_t pictureSize) {
    std::uint32_t size = std::max(pictureSize, 4u);
    while (size % 4 > 1) ++size;
    return size;
}

void Renderer::setExposure(float value) {
    exposure = value;
    toneTable.build(exposure, gamma);
}

void Renderer::setSimdTarget(SimdTarget target) {
    simdTarget = target;
    for (FrameCopies& copies : frameCopies) copies.flatScene.setSimdTarget(target);
    writePixelRow = pixelRowWriter(target);
    fillRow = rowFill(target);
}

void Renderer::setThreadCount(std::uint32_t count) {
    sharing.setThreadCount(count);
    // A lower count frees the dropped threads' waves; a higher one adds null entries that
    // renderShare fills.
    for (auto& waves : threadWaves) waves.resize(sharing.threadCount());
}

void Renderer::setKeepSamples(bool keep) {
    if (!keep) {
        frameSamples.reset();
    } else if (!frameSamples) {
        // One more point than the grid size each way, as the points bound the cells. The grid
        // never changes size, so the array is allocated once.
        frameSamples =
            std::make_unique<SampleRecord[]>(std::size_t{gridWidth + 1} * (gridHeight + 1));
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
    return FrameSharing::sampleMemoryBytes(gridSizeFor(width), gridSizeFor(height), threads);
}

void Renderer::render(const SceneObject& root, const LightList& lights, std::uint32_t* pixels) {
    beginRender(root, lights, pixels);
    finishRender();
}

void Renderer::beginRender(const SceneObject& root, const LightList& lights,
                           std::uint32_t* pixels) {
    // The world root contains every point; any other root that does not hold
    // the camera is still traced from the root itself.
    const SceneObject* start = root.innermostContaining(camera.position);
    if (start == nullptr) start = &root;
    FrameCopies& copies = frameCopies[sharing.nextFrameSlot()];
    // The order matters: the surface colours are built from the flat scene, and the start medium
    // is looked up in it.
    copies.flatScene.build(root);
    copies.surfaceColors.build(copies.flatScene);
    copies.lights.build(lights);
    FrameShare& share = copies.share;
    share.startMedium = copies.flatScene.find(start);
    share.pixels = pixels;
    share.camera.copy(camera);
    // A trace-all frame writes only the picture's points, so the points beyond
    // it must not keep what an adaptive frame left there, nor the other way.
    if (frameClasses && classesTracedAll != traceAll) {
        std::fill_n(frameClasses.get(), std::size_t{gridWidth + 1} * (gridHeight + 1),
                    SampleClass::None);
        classesTracedAll = traceAll;
    }
    copies.resplit = !traceAll;
    // Comes last, since the threads may read the slot as soon as the frame begins.
    sharing.beginFrame(copies.body);
}

void Renderer::finishRender() { sharing.endFrame(frameCopies[sharing.oldestFrameSlot()].resplit); }

void Renderer::renderShare(const FrameShare& share, FrameSharing::ThreadState& state) {
    std::unique_ptr<Shader::WaveNodes>& waves = threadWaves[state.slot][state.index];
    // No lock is needed: each thread touches only the entry for its own place and index.
    if (!waves) waves = std::make_unique<Shader::WaveNodes>();
    PointTracer tracer(*share.scene, share.startMedium, *share.lights, share.camera, shader,
                       simdTarget, state.counters, *waves);
    RefinementSteps steps(tracer, fillRow, gridWidth, gridHeight, frameClasses.get());
    Color4* const colors = state.rowColors.data();
    if (traceAll) {
        SampleRecord* const row = state.runRows.data();
        sharing.shareRows(state, height, [&](std::uint32_t y) {
            steps.traceRow(y, width, row);
            finishRow(share, y, row, colors);
        });
        return;
    }
    // A band gets five rows but finishes just the three inside it; the outer two are finished by
    // the grid row task. With y = 8 it finishes 9, 10 and 11, so no row is written twice.
    sharing.shareBands(
        state,
        [&](std::uint32_t y, SampleRecord* row) {
            steps.gridRowTask(y, row);
            finishRow(share, y, row, colors);
        },
        [&](std::uint32_t y, const FrameSharing::RunRows& rows) {
            steps.bandTask(y, rows.row(y), rows.row(y + 1), rows.row(y + 2), rows.row(y + 3),
                           rows.row(y + 4));
            for (std::uint32_t k = 1; k <= 3; ++k) finishRow(share, y + k, rows.row(y + k), colors);
        });
}

// The output pass. Surface colours are applied here, per pixel, after
// interpolation: that is what keeps textures sharp where the lighting was
// interpolated.
void Renderer::finishRow(const FrameShare& share, std::uint32_t y, const SampleRecord* row,
                         Color4* colors) {
    // The grid has rows below the picture: at height 1080 its rows run from 0 to 1080, and the
    // last is refined but not shown.
    if (share.pixels != nullptr && y < height) {
        writePixelRow(row, width, *share.surfaceColors, toneTable, colors,
                      share.pixels + static_cast<std::size_t>(y) * width);
    }
    if (frameSamples) {
        std::copy(row, row + gridWidth + 1, frameSamples.get() + std::size_t{y} * (gridWidth + 1));
    }
}
