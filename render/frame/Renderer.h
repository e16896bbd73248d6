// render/frame: a frame from start to finish (Renderer), and its sharing
// among a pool of threads, two frames at most under way at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Maths.h"
#include "core/Ray.h"
#include "render/camera/Camera.h"
#include "render/frame/FrameShare.h"
#include "render/frame/FrameSharing.h"
#include "render/output/PixelRow.h"
#include "render/output/SurfaceColors.h"
#include "render/output/ToneTable.h"
#include "render/refine/RowFill.h"
#include "render/sample/RayCounters.h"
#include "render/sample/SampleClass.h"
#include "render/sample/SampleRecord.h"
#include "render/shade/LightTable.h"
#include "render/shade/Shader.h"
#include "render/simd/SimdTarget.h"
#include "render/trace/FlatScene.h"

class LightList;
class SceneObject;

// A frame from start to finish: its copies of the scene and the camera, the
// refinement steps and tracing shared among threads, and the output pass
// that tones each finished row into pixels. Built for one picture size and
// gamma, which it keeps for its whole life.
class Renderer {
public:
    Renderer(std::uint32_t width, std::uint32_t height, float gamma);
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void setMaxDepth(std::uint32_t depth) { shader.setMaxDepth(depth); }
    std::uint32_t maxDepth() const { return shader.maxDepth(); }
    // Rebuilds the tone table with the picture's gamma.
    void setExposure(float value);

    // Reference mode: every pixel traced, nothing interpolated.
    void setTraceAll(bool enabled) { traceAll = enabled; }
    bool traceAllEnabled() const { return traceAll; }
    // Threads that share each frame; at least 1. The picture is the same for any count.
    void setThreadCount(std::uint32_t count);
    std::uint32_t threadCount() const { return sharing.threadCount(); }

    // The vector instruction set of the renderer's kernels (the packet walks,
    // the row fills, the pixel writer) and the build of the shader they run
    // (the base's on SSE2, AVX2's on the wider targets); the processor must
    // have it (simdTargetSupported). The default is the widest it has. The
    // picture is the same for every target.
    void setSimdTarget(SimdTarget target);
    SimdTarget getSimdTarget() const { return simdTarget; }

    // Draws one frame of the scene under `root` into `pixels` (width x
    // height, or null for none).
    void render(const SceneObject& root, const LightList& lights, std::uint32_t* pixels);
    // The same in two halves, so that the calling thread can do other work
    // (show the frame before) while the other threads draw this one:
    // beginRender returns at once, finishRender takes the calling thread's
    // share of what is left of the oldest frame begun and returns when that
    // frame is drawn. A frame copies the camera and the lights' positions
    // when it begins, so those may move on for the next frame, which may be
    // begun (into other pixels) before this one is finished: the threads
    // then go on to it as soon as they have nothing left of this one. Not
    // more than two; while any is under way, nothing else of the scene or
    // the renderer may change, and nothing else may be asked of the
    // renderer.
    void beginRender(const SceneObject& root, const LightList& lights, std::uint32_t* pixels);
    void finishRender();
    // The last frame's render, from its start (or the end of the frame
    // before, if that was later) until its last thread was done, in seconds.
    double lastRenderSeconds() const { return sharing.lastFrameSeconds(); }

    // Follows one ray through `medium` and fills `sample`; false when nothing
    // was traced or hit.
    bool trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
               SampleRecord& sample) const {
        RayCounters ignored;
        return shader.trace(ray, medium, lights, sample, ignored);
    }
    // The same, adding the rays it casts to `counters`.
    bool trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
               SampleRecord& sample, RayCounters& counters) const {
        return shader.trace(ray, medium, lights, sample, counters);
    }

    // Between frames, the threads that share them for other work (see
    // FrameSharing::shareSlices).
    template <class Part>
    void shareSlices(std::size_t count, Part&& part) {
        sharing.shareSlices(count, part);
    }

    // What the last render cost, summed over its threads.
    const RayCounters& lastFrameCounters() const { return sharing.lastFrameCounters(); }

    // A frame works on a few rows of samples at a time and keeps no whole
    // array of them. When asked to, it also copies every row it finishes into
    // one, so that the samples of the last frame can be read afterwards with
    // sampleAt (tests and inspection; it costs memory traffic). sampleAt is
    // only for while samples are kept.
    void setKeepSamples(bool keep);
    const SampleRecord& sampleAt(std::uint32_t x, std::uint32_t y) const {
        return frameSamples[std::size_t{y} * (gridWidth + 1) + x];
    }

    // When asked to, a frame also notes how it obtained each point of its grid
    // ((gridWidth + 1) x (gridHeight + 1) points, row by row), for the view of
    // the renderer's work. Costs one test per point while off.
    void setKeepSampleClasses(bool keep);
    // Null while classes are not kept.
    const SampleClass* sampleClasses() const { return frameClasses.get(); }
    std::uint32_t sampleGridWidth() const { return gridWidth + 1; }
    std::uint32_t sampleGridHeight() const { return gridHeight + 1; }

    // The memory the samples of a frame take for a picture of this size drawn
    // by this many threads, in bytes.
    static std::uint64_t sampleMemoryBytes(std::uint32_t width, std::uint32_t height,
                                           std::uint32_t threads);

    // The grid the frame renderer works on: the picture's size, enlarged where
    // needed to the next size whose refinement steps stay inside the sample
    // array (at least 4, remainder 0 or 1 when divided by 4).
    static std::uint32_t gridSizeFor(std::uint32_t pictureSize);

    Camera camera;
    std::uint32_t width;
    std::uint32_t height;
    float gamma;
    float exposure;
    ToneTable toneTable;

private:
    // One thread's part of a frame: it takes tasks from the frame's queue
    // until none is left.
    void renderShare(const FrameShare& share, FrameSharing::ThreadState& state);
    // A finished row: shown (when in the picture), and kept when asked to.
    // `colors` has room for a row of colours, for the calling thread's own use.
    void finishRow(const FrameShare& share, std::uint32_t y, const SampleRecord* row,
                   Color4* colors);

    // What each thread of a frame runs.
    struct ShareBody {
        Renderer* renderer;
        const FrameShare* share;
        void operator()(FrameSharing::ThreadState& state) const {
            renderer->renderShare(*share, state);
        }
    };
    // A frame under way: its copies of the scene, rebuilt from the root at
    // its start, what its threads share and run, and whether its costs
    // split the next frames. One for each of the two frames that may be
    // under way (FrameSharing::nextFrameSlot).
    struct FrameCopies {
        FlatScene flatScene;
        SurfaceColors surfaceColors;
        LightTable lights;
        FrameShare share{};
        ShareBody body{nullptr, nullptr};
        bool resplit = false;
    };
    FrameCopies frameCopies[2];
    std::uint32_t gridWidth;
    std::uint32_t gridHeight;
    // The last frame's samples, only while they are to be kept (frames one
    // at a time, then).
    std::unique_ptr<SampleRecord[]> frameSamples;
    // How the last frame obtained each point, only while that is to be kept.
    std::unique_ptr<SampleClass[]> frameClasses;
    // Whether frameClasses were last written by a trace-all frame, which
    // leaves the points outside the picture alone.
    bool classesTracedAll = false;
    bool traceAll = false;
    Shader shader;
    SimdTarget simdTarget = widestSimdTarget();
    PixelRowWriter writePixelRow = pixelRowWriter(simdTarget);
    RowFill fillRow = rowFill(simdTarget);
    // Each thread's room for its waves of rays, by frame place (as
    // FrameSharing::ThreadState::slot) and thread: had on the thread's first
    // frame there, then kept. Declared before the threads, which end first.
    std::vector<std::unique_ptr<Shader::WaveNodes>> threadWaves[2];
    FrameSharing sharing;
};
