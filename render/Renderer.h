#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/FlatScene.h"
#include "render/FrameSharing.h"
#include "render/LightTable.h"
#include "core/Ray.h"
#include "render/PixelRow.h"
#include "render/PointQueue.h"
#include "render/RayCounters.h"
#include "render/RowFill.h"
#include "render/SampleClass.h"
#include "render/SampleRecord.h"
#include "render/SimdTarget.h"
#include "render/SurfaceColors.h"
#include "render/ToneTable.h"
#include "core/Maths.h"

class DisplayWindow;
class LightList;
class SceneObject;

// The camera, the samples of a frame, the rendering settings and the tone
// table, and the frame renderer and shader that use them. Built once from an
// open window whose size it keeps for its whole life.
class Renderer {
public:
    explicit Renderer(DisplayWindow& window);
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Camera. The basis is rebuilt by setUp and both lookAt forms, not by setPosition.
    void setPosition(const Vector4& p);
    void setUp(const Vector4& upVector);
    void lookAt(const Vector4& target);
    void lookAt(const Vector4& target, const Vector4& upVector);
    void setViewScale(float scale);
    // The camera ray through image point (x, y); x and y may equal width and height.
    Ray rayThroughPixel(std::uint32_t x, std::uint32_t y) const;
    // Every camera ray aimed this far right and down of its pixel, in pixels
    // (a supersampled picture's samples; 0 and 0 by default, exactly the
    // picture without it).
    void setSubPixelOffset(float right, float down) {
        subPixelRight = right;
        subPixelDown = down;
    }

    void setMaxDepth(std::uint32_t depth) { maxDepth = depth; }
    // Rebuilds the tone table with the window's current gamma.
    void setExposure(float value);

    // Reference mode: every pixel traced, nothing interpolated.
    void setTraceAll(bool enabled) { traceAll = enabled; }
    bool traceAllEnabled() const { return traceAll; }
    // Threads that share each frame; at least 1. The picture is the same for any count.
    void setThreadCount(std::uint32_t count);
    std::uint32_t threadCount() const { return sharing.threadCount(); }

    // The vector instruction set the packet walks use; the processor must
    // have it (simdTargetSupported). The default is the widest it has. The
    // picture is the same for every target.
    void setSimdTarget(SimdTarget target);
    SimdTarget getSimdTarget() const { return simdTarget; }

    // Draws one frame of the scene under `root` into the window's locked pixels.
    void render(const SceneObject& root, const LightList& lights);
    // The same into `pixels` (width x height, or null for none) instead.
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
               SampleRecord& sample) const;
    // The same, adding the rays it casts to `counters`.
    bool trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
               SampleRecord& sample, RayCounters& counters) const;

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

    Vector4 position;
    Vector4 right;
    // Points toward the bottom of the picture: rows are numbered from the top.
    Vector4 up;
    Vector4 forward;
    // Row-major; its columns are right, up, forward and (0, 0, 0, 1).
    float viewMatrix[4][4];
    DisplayWindow* window;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t planeDistance;
    float viewScale;
    float subPixelRight = 0.0f;
    float subPixelDown = 0.0f;
    float exposure;
    std::uint32_t maxDepth;
    ToneTable toneTable;

private:
    enum class RayKind { Camera, Reflected, Refracted };

    // What all threads of a frame share: the frame's own copies of the scene
    // and the camera, taken at its start.
    struct FrameShare {
        const FlatScene* scene;
        const SurfaceColors* surfaceColors;
        const LightTable* lights;
        FlatScene::Node startMedium;
        float halfWidth;
        float halfHeight;
        // The window's locked pixels, or null when there is nothing to show into.
        std::uint32_t* pixels;
        Vector4 eye;
        Vector4 forward;
        // The camera's view matrix, without its last row, and plane distance.
        float view[3][4];
        std::uint32_t planeDistance;
    };

    // What one thread needs while it works on a frame.
    struct FrameContext {
        const FrameShare& shared;
        Ray cameraRay;
        RayCounters* counters;
        Color4* rowColors;
        SampleRecord* runRows;
        // Every camera ray starts at the camera.
        FlatScene::OriginTerms cameraTerms;
    };

    void rebuildBasis();
    // The view matrix applied to the image-plane point (a, b), not normalised.
    Vector4 viewDirection(float a, float b) const;

    // The shader, written once for both ways of reaching the scene: the tree
    // itself (the public trace) and its flat copy (the frame renderer).
    // `rayTerms`, when given, hold the ray origin's share of the intersection
    // work in `medium`; `known`, when given, is the ray's closest hit there,
    // found beforehand. `build` is the instruction set the copy's own code
    // is built for, which the rays it sends on keep: the base, or AVX2 in
    // shadeAvx2.
    template <class Scene, SimdTarget build = SimdTarget::Sse2>
    bool shade(const Scene& scene, typename Scene::Node medium, const Ray& ray,
               const typename Scene::OriginTerms* rayTerms, const LightTable& lights,
               SampleRecord& sample, RayKind kind, RayCounters& counters,
               const typename Scene::Hit* known = nullptr) const;
    // shade<FlatScene, Avx2> built for AVX2 with everything it calls inlined,
    // for the wide targets (x86 builds only). Its arithmetic is the base
    // copy's, 128 bits wide, operation for operation (no fused forms: the
    // build forbids contraction); only the encoding differs, the
    // three-operand forms sparing the copies of registers the base's
    // two-operand forms need: 6 % fewer instructions, about 2 % of a frame.
    bool shadeAvx2(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                   const FlatScene::OriginTerms* rayTerms, const LightTable& lights,
                   SampleRecord& sample, RayKind kind, RayCounters& counters,
                   const FlatScene::Hit* known) const;
    // A ray sent on from a copy of the shader, into the same copy.
    template <class Scene, SimdTarget build>
    bool shadeFurther(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                      const LightTable& lights, SampleRecord& sample, RayKind kind,
                      RayCounters& counters) const;
    // The camera rays' unit directions through image points (xs[i], y) of a
    // frame, several at a time, each exactly as rayThroughPixel aims it.
    static void aimCameraRays(const FrameShare& share, const std::uint32_t* xs,
                              std::uint32_t count, std::uint32_t y, Vector4* directions);
    // Adds point x of row y to the queue, tracing the queue when it is full.
    void queuePoint(FrameContext& frame, PointQueue& queue, std::uint32_t x, std::uint32_t y,
                    SampleRecord* row);
    // After a fill decided `count` points of row y from x on, `step` apart:
    // counts and notes them, and queues those it left to trace (bits of `traced`).
    void takeDecided(FrameContext& frame, PointQueue& queue, std::uint32_t x, std::uint32_t step,
                     std::uint32_t count, std::uint64_t traced, std::uint32_t y,
                     SampleRecord* row);
    // Traces every queued point of row y into `row` and empties the queue.
    void traceQueued(FrameContext& frame, PointQueue& queue, std::uint32_t y, SampleRecord* row);
    void noteClass(std::uint32_t x, std::uint32_t y, SampleClass kind) {
        if (frameClasses) frameClasses[std::size_t{y} * (gridWidth + 1) + x] = kind;
    }
    static SampleClass tracedAtStep(std::uint32_t step) {
        return step == 4 ? SampleClass::FirstStep : SampleClass::SecondStep;
    }

    // The steps of a frame, each over one row of samples (FrameSharing says
    // how they are ordered and shared among threads).
    void renderShare(const FrameShare& share, FrameSharing::ThreadState& state);
    using RunRows = FrameSharing::RunRows;
    void rowTask(FrameContext& frame, std::uint32_t y, SampleRecord* row);
    void bandTask(FrameContext& frame, std::uint32_t y, const RunRows& rows);
    void gridRow(FrameContext& frame, std::uint32_t y, SampleRecord* row);
    void horizontalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step,
                             SampleRecord* row);
    // Fills row R + step / 2 between rows R and R + step.
    void verticalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step,
                           const SampleRecord* above, SampleRecord* row,
                           const SampleRecord* below);
    void centres(FrameContext& frame, std::uint32_t y, std::uint32_t step,
                 const SampleRecord* above, SampleRecord* row, const SampleRecord* below);
    // A finished row: shown (when in the picture), and kept when asked to.
    void finishRow(FrameContext& frame, std::uint32_t y, const SampleRecord* row);
    // `colors` has room for a row of colours, for the calling thread's own use.
    void outputRow(const FrameShare& share, std::uint32_t y, const SampleRecord* row,
                   Color4* colors) const;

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
    SimdTarget simdTarget = widestSimdTarget();
    PixelRowWriter writePixelRow = pixelRowWriter(simdTarget);
    RowFill fillRow = rowFill(simdTarget);
    FrameSharing sharing;
};
