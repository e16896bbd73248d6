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

// The workload's frames drawn as the demo draws them, from the objects its
// start-up made (the caller's, which outlive this).
class WorkloadFrames {
public:
    WorkloadFrames(const BenchmarkWorkload& workload, DisplayWindow& window, Renderer& renderer,
                   DemoScene& scene, const Image& logo, const LogoPlacement& logoPlacement)
        : workload_(workload),
          window_(window),
          renderer_(renderer),
          scene_(scene),
          logo_(logo),
          logoPlacement_(logoPlacement),
          pixelCount_(std::size_t{window.width} * window.height),
          overlapped_(renderer.threadCount() > 1) {
        if (overlapped_) {
            for (auto& picture : pictures_) picture.assign(pixelCount_, 0);
        }
    }

    // Draws `count` frames from the flight's start; with `into`, times them
    // and adds each picture, as rendered, to its checksum.
    void draw(std::uint32_t count, RepetitionTimes* into) {
        into_ = into;
        checksum_ = FrameChecksum();
        last_ = Steady::now();
        const Steady::time_point start = last_;
        if (overlapped_) {
            drawOverlapped(count);
        } else {
            drawOneAtATime(count);
        }
        if (into) {
            into->totalSeconds = secondsBetween(start, last_);
            into->checksum = checksum_.value();
        }
    }

private:
    // Frame n of the flight, as the fixed clock's n-th reading places it.
    void animate(std::uint32_t n) {
        const double time = workload_.startTime + static_cast<double>(n) * workload_.timeStep;
        scene_.animate(renderer_, DemoScene::animationTime(time));
    }

    void shown(std::uint32_t* picture) {
        if (into_) {
            into_->renderSeconds.push_back(renderer_.lastRenderSeconds());
            into_->rays += renderer_.lastFrameCounters();
            checksum_.add(picture, pixelCount_);
        }
        window_.pixels = picture;
        drawLogo(logo_, logoPlacement_, window_.pixels, window_.width);
        window_.update();
        const Steady::time_point now = Steady::now();
        if (into_) into_->frameSeconds.push_back(secondsBetween(last_, now));
        last_ = now;
    }

    // Each frame shown while the threads draw the next, as the plain demo's.
    void drawOverlapped(std::uint32_t count) {
        // Frames under way are finished before anything they read can go,
        // also when the loop is left by an exception.
        struct InFlight {
            Renderer& renderer;
            int frames = 0;
            ~InFlight() {
                while (frames-- > 0) renderer.finishRender();
            }
        } inFlight{renderer_};
        std::uint32_t begun = 0;
        auto begin = [&](std::vector<std::uint32_t>& picture) {
            animate(begun++);
            renderer_.beginRender(scene_.root(), scene_.lightList(), picture.data());
            ++inFlight.frames;
        };
        begin(pictures_[0]);
        if (count > 1) begin(pictures_[1]);
        for (std::uint32_t n = 0; n < count; ++n) {
            --inFlight.frames;
            renderer_.finishRender();
            std::vector<std::uint32_t>& picture = pictures_[n % 2];
            shown(picture.data());
            if (begun < count) begin(picture);
        }
    }

    void drawOneAtATime(std::uint32_t count) {
        for (std::uint32_t n = 0; n < count; ++n) {
            animate(n);
            renderer_.render(scene_.root(), scene_.lightList(), window_.pixels);
            shown(window_.pixels);
        }
    }

    const BenchmarkWorkload& workload_;
    DisplayWindow& window_;
    Renderer& renderer_;
    DemoScene& scene_;
    const Image& logo_;
    const LogoPlacement& logoPlacement_;
    std::size_t pixelCount_;
    bool overlapped_;
    std::vector<std::uint32_t> pictures_[2];
    // The repetition being measured, if any, and its running figures.
    RepetitionTimes* into_ = nullptr;
    FrameChecksum checksum_;
    Steady::time_point last_;
};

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
    // One thread draws and shows each frame alone, and lends itself to the
    // copy meanwhile; more show each frame while the others draw the next.
    std::optional<LentCopyThreads> copyThreads;
    if (renderer.threadCount() == 1) copyThreads.emplace(renderer, window);
    DemoScene scene(images);
    WorkloadFrames frames(workload, window, renderer, scene, logo, logoPlacement);

    BenchmarkMeasurement measurement;
    measurement.threads = renderer.threadCount();
    measurement.simd = renderer.getSimdTarget();
    measurement.repetitions.resize(workload.repetitions);
    for (RepetitionTimes& repetition : measurement.repetitions) {
        repetition.frameSeconds.reserve(workload.frames);
        repetition.renderSeconds.reserve(workload.frames);
    }
    frames.draw(workload.warmUpFrames, nullptr);
    for (RepetitionTimes& repetition : measurement.repetitions) {
        frames.draw(workload.frames, &repetition);
    }
    return measurement;
}
