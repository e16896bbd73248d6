#include "app/BenchmarkMeasurement.h"

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "app/DataSearch.h"
#include "app/FrameChecksum.h"
#include "app/DemoScene.h"
#include "app/LentCopyThreads.h"
#include "display/DisplayWindow.h"
#include "display/Image.h"
#include "display/LogoPlacement.h"
#include "render/frame/Renderer.h"

namespace {

using Steady = std::chrono::steady_clock;

double secondsBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

std::optional<BenchmarkMeasurement> measureBenchmark(const BenchmarkWorkload& workload,
                                                     const BenchmarkSettings& settings,
                                                     std::ostream& err) {
    (void)err;  // the kit reports a window that cannot open itself
    ptc::KitSettings kit;
    // Offscreen natively; in the browser the page's canvas shows the run.
#ifndef __EMSCRIPTEN__
    kit.backend = ptc::Backend::Offscreen;
#endif
    // The run ends by its frame count alone.
    kit.offscreenKeyAfterFrames = std::numeric_limits<std::uint64_t>::max();
    // Start-up as the demo's: the window, the font, the logo, the renderer,
    // the scene.
    DisplayWindow window(kit);
    if (!window.open("Kestonia I", static_cast<std::int32_t>(workload.width),
                     static_cast<std::int32_t>(workload.height))) {
        return std::nullopt;
    }
    const DataSearch images = DataSearch::forRun(settings.dataDir);
    window.loadFont(images.imagePath("terminal2_10x18.tga"));
    window.font->enlarge(settings.textScale);
    window.showFrameRate = true;
    window.gamma = 1.0f;
    const Image logo(images.imagePath("Kestonia.tga"));
    const LogoPlacement logoPlacement = placeLogo(logo, window.width, window.height);
    Renderer renderer(window.width, window.height, window.gamma);
    DemoScene::configure(renderer);
    renderer.setThreadCount(settings.threads);
    renderer.setTraceAll(workload.traceAll);
    renderer.setSimdTarget(settings.simd);
    const bool overlapped = renderer.threadCount() > 1;
    std::optional<LentCopyThreads> copyThreads;
    if (!overlapped) copyThreads.emplace(renderer, window);
    DemoScene scene(images);

    const std::size_t pixelCount = std::size_t{window.width} * window.height;
    std::vector<std::uint32_t> pictures[2];
    if (overlapped) {
        for (auto& picture : pictures) picture.assign(pixelCount, 0);
    }

    BenchmarkMeasurement measurement;
    measurement.threads = renderer.threadCount();
    measurement.simd = renderer.getSimdTarget();
    measurement.repetitions.resize(workload.repetitions);
    for (RepetitionTimes& repetition : measurement.repetitions) {
        repetition.frameSeconds.reserve(workload.frames);
        repetition.renderSeconds.reserve(workload.frames);
    }

    // Frame n of the flight, as the fixed clock's n-th reading places it.
    auto animate = [&](std::uint32_t n) {
        const double time = workload.startTime + static_cast<double>(n) * workload.timeStep;
        scene.animate(renderer, DemoScene::animationTime(time));
    };
    // Draws `count` frames from the flight's start; with `into`, times them
    // and adds each picture, as rendered, to its checksum.
    auto drawFrames = [&](std::uint32_t count, RepetitionTimes* into) {
        FrameChecksum checksum;
        Steady::time_point last = Steady::now();
        const Steady::time_point start = last;
        auto shown = [&](std::uint32_t* picture) {
            if (into) {
                into->renderSeconds.push_back(renderer.lastRenderSeconds());
                into->rays += renderer.lastFrameCounters();
                checksum.add(picture, pixelCount);
            }
            window.pixels = picture;
            drawLogo(logo, logoPlacement, window.pixels, window.width);
            window.update();
            const Steady::time_point now = Steady::now();
            if (into) into->frameSeconds.push_back(secondsBetween(last, now));
            last = now;
        };
        if (overlapped) {
            // Frames under way are finished before anything they read can
            // go, also when the loop is left by an exception.
            struct InFlight {
                Renderer& renderer;
                int frames = 0;
                ~InFlight() {
                    while (frames-- > 0) renderer.finishRender();
                }
            } inFlight{renderer};
            std::uint32_t begun = 0;
            auto begin = [&](std::vector<std::uint32_t>& picture) {
                animate(begun++);
                renderer.beginRender(scene.root(), scene.lightList(), picture.data());
                ++inFlight.frames;
            };
            begin(pictures[0]);
            if (count > 1) begin(pictures[1]);
            for (std::uint32_t n = 0; n < count; ++n) {
                --inFlight.frames;
                renderer.finishRender();
                std::vector<std::uint32_t>& picture = pictures[n % 2];
                shown(picture.data());
                if (begun < count) begin(picture);
            }
        } else {
            for (std::uint32_t n = 0; n < count; ++n) {
                animate(n);
                renderer.render(scene.root(), scene.lightList(), window.pixels);
                shown(window.pixels);
            }
        }
        if (into) {
            into->totalSeconds = secondsBetween(start, last);
            into->checksum = checksum.value();
        }
    };

    drawFrames(workload.warmUpFrames, nullptr);
    for (RepetitionTimes& repetition : measurement.repetitions) {
        drawFrames(workload.frames, &repetition);
    }
    return measurement;
}
