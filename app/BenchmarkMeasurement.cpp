#include "app/BenchmarkMeasurement.h"

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DataSearch.h"
#include "app/DemoScene.h"
#include "app/FrameChecksum.h"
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

// What every pass through the flight draws with, set up once as the demo's.
struct Stage {
    const BenchmarkWorkload& workload;
    DisplayWindow& window;
    const Image& logo;
    LogoPlacement logoPlacement;
    Renderer& renderer;
    DemoScene& scene;
    // The two pictures of frames under way, with more than one thread.
    std::vector<std::uint32_t> (&pictures)[2];
    std::size_t pixelCount;
};

// One pass from the flight's start; a timed one (`into`) times its frames
// and adds each picture, as rendered, to its checksum.
struct Pass {
    explicit Pass(RepetitionTimes* into) : into(into), start(Steady::now()), last(start) {}
    RepetitionTimes* into;
    FrameChecksum checksum;
    Steady::time_point start;
    Steady::time_point last;
};

// Frame n of the flight, as the fixed clock's n-th reading places it.
void animate(Stage& stage, std::uint32_t n) {
    const double time = stage.workload.startTime + static_cast<double>(n) * stage.workload.timeStep;
    stage.scene.animate(stage.renderer, DemoScene::animationTime(time));
}

// The rest of the demo's frame once its picture is rendered: the checksum,
// the logo, the frame-rate text and the presentation. In the browser the
// presentation hands the page its turn, so this and the draw functions that
// call it are named in web/asyncify-only.json.
void showBenchmarkFrame(Stage& stage, Pass& pass, std::uint32_t* picture) {
    if (pass.into) {
        pass.into->renderSeconds.push_back(stage.renderer.lastRenderSeconds());
        pass.into->rays += stage.renderer.lastFrameCounters();
        pass.checksum.add(picture, stage.pixelCount);
    }
    stage.window.pixels = picture;
    drawLogo(stage.logo, stage.logoPlacement, stage.window.pixels, stage.window.width);
    stage.window.update();
    const Steady::time_point now = Steady::now();
    if (pass.into) pass.into->frameSeconds.push_back(secondsBetween(pass.last, now));
    pass.last = now;
}

// Each frame shown while the threads draw the next two, as the demo does.
void drawBenchmarkOverlapped(Stage& stage, Pass& pass, std::uint32_t count) {
    // Frames under way are finished before anything they read can go, also
    // when the loop is left by an exception.
    struct InFlight {
        Renderer& renderer;
        int frames = 0;
        ~InFlight() {
            while (frames-- > 0) renderer.finishRender();
        }
    } inFlight{stage.renderer};
    std::uint32_t begun = 0;
    auto begin = [&](std::vector<std::uint32_t>& picture) {
        animate(stage, begun++);
        stage.renderer.beginRender(stage.scene.root(), stage.scene.lightList(), picture.data());
        ++inFlight.frames;
    };
    begin(stage.pictures[0]);
    if (count > 1) begin(stage.pictures[1]);
    for (std::uint32_t n = 0; n < count; ++n) {
        --inFlight.frames;
        stage.renderer.finishRender();
        std::vector<std::uint32_t>& picture = stage.pictures[n % 2];
        showBenchmarkFrame(stage, pass, picture.data());
        if (begun < count) begin(picture);
    }
}

void drawBenchmarkOneAtATime(Stage& stage, Pass& pass, std::uint32_t count) {
    for (std::uint32_t n = 0; n < count; ++n) {
        animate(stage, n);
        stage.renderer.render(stage.scene.root(), stage.scene.lightList(), stage.window.pixels);
        showBenchmarkFrame(stage, pass, stage.window.pixels);
    }
}

// Draws `count` frames from the flight's start into `into`, or, without it,
// as a warm-up that records nothing.
void drawBenchmarkPass(Stage& stage, std::uint32_t count, RepetitionTimes* into) {
    Pass pass(into);
    if (stage.renderer.threadCount() > 1) {
        drawBenchmarkOverlapped(stage, pass, count);
    } else {
        drawBenchmarkOneAtATime(stage, pass, count);
    }
    if (into) {
        into->totalSeconds = secondsBetween(pass.start, pass.last);
        into->checksum = pass.checksum.value();
    }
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

    Stage stage{workload, window, logo, logoPlacement, renderer, scene, pictures, pixelCount};
    drawBenchmarkPass(stage, workload.warmUpFrames, nullptr);
    for (RepetitionTimes& repetition : measurement.repetitions) {
        drawBenchmarkPass(stage, workload.frames, &repetition);
    }
    return measurement;
}
