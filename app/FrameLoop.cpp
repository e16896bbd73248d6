#include "app/FrameLoop.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/DataSearch.h"
#include "app/DemoScene.h"
#include "app/ExplorerRun.h"
#include "app/FramePacer.h"
#include "app/FrameViews.h"
#include "app/Interruption.h"
#include "app/LentCopyThreads.h"
#include "app/Recording.h"
#include "app/RunSummary.h"
#include "app/Supersampler.h"
#include "app/Screenshot.h"
#include "display/DisplayWindow.h"
#include "display/Image.h"
#include "display/LogoPlacement.h"
#include "kit/Clock.h"
#include "kit/KeyNames.h"
#include "render/frame/Renderer.h"

ptc::KitSettings kitSettingsFor(const Options& options) {
    ptc::KitSettings kit;
    kit.fullscreen = options.fullscreen;
    kit.vsync = options.vsync;
    if (options.headless) {
        kit.backend = ptc::Backend::Offscreen;
        kit.offscreenKeyAfterFrames = static_cast<std::uint64_t>(*frameLimit(options));
    }
    if (options.timeStep) {
        kit.fixedClock = ptc::FixedClockSettings{options.startTime, *options.timeStep};
    }
    kit.script = options.inputScript;
    return kit;
}

namespace {

// Any key but a lone modifier and the window's close end the plain demo,
// scripted ones included.
bool endsPlainDemo(DisplayWindow& window) {
    if (!window.console) return true;
    bool ends = false;
    ptc::Event event;
    while (window.console->pollEvent(event)) {
        ends = ends ||
               (event.type == ptc::EventType::KeyDown && !ptc::isModifierKeyName(event.key.view())) ||
               event.type == ptc::EventType::Close;
    }
    return ends;
}

// --camera holds the plain demo's camera in one place; the lights still move.
void holdCamera(Renderer& renderer, const Options& options) {
    if (!options.camera) return;
    const Vector4 position = options.camera->position();
    renderer.camera.setPosition(position);
    // As the explorer aims it: the renderer's up points to the floor.
    renderer.camera.lookAt(position + options.camera->direction(), {0.0f, 0.0f, -1.0f, 0.0f});
}

// The frames the renderer's threads are drawing while the main thread does
// something else (at most two); finished before anything they read (the
// scene, the lights, the renderer) can change or go, also when the loop is
// left by an exception.
class FramesInFlight {
public:
    explicit FramesInFlight(Renderer& renderer) : renderer_(renderer) {}
    ~FramesInFlight() { finishAll(); }
    FramesInFlight(const FramesInFlight&) = delete;
    FramesInFlight& operator=(const FramesInFlight&) = delete;

    void begin(const SceneObject& root, const LightList& lights, std::uint32_t* picture) {
        renderer_.beginRender(root, lights, picture);
        ++active_;
    }
    // The oldest, if any.
    void finish() {
        if (active_ == 0) return;
        --active_;
        renderer_.finishRender();
    }
    void finishAll() {
        while (active_ > 0) finish();
    }

private:
    Renderer& renderer_;
    int active_ = 0;
};

}  // namespace

int runDemo(const Options& options, const ptc::KitSettings& kit, std::ostream& out,
            std::ostream& err) {
    // Start-up. Every long-lived object is a local here, so leaving this
    // function destroys them in the exact reverse order of their creation.
    // A run that writes files catches the signals that would end it before
    // the first file is made (and before the window's library would claim
    // them), so that a signal ends it as a key does.
    const Interruption interruption(options.record || options.screenshot || options.explore);
    DisplayWindow window(kit);
    if (!window.open("Kestonia I", options.width, options.height)) {
        return 1;  // the kit has reported why
    }
    const DataSearch images = DataSearch::forRun(options.dataDir);
    window.loadFont(images.imagePath("terminal2_10x18.tga"));
    window.font->enlarge(options.textScale);
    window.showFrameRate = options.overlay != Overlay::None;
    window.gamma = 1.0f;
    const Image logo(images.imagePath("Kestonia.tga"));
    // Once, from the size the kit chose when the window opened.
    const LogoPlacement logoPlacement = placeLogo(logo, window.width, window.height);
    // The renderer reads the window's size and gamma, so it comes after both.
    Renderer renderer(window.width, window.height, window.gamma);
    DemoScene::configure(renderer);
    renderer.setThreadCount(threadCount(options));
    renderer.setTraceAll(options.traceAll);
    if (options.simd) renderer.setSimdTarget(*options.simd);
    // With threads to spare, the plain demo shows each frame on the main
    // thread while the others draw the next one into a second picture (one
    // frame later on the screen): the logo, the text, the copy into the
    // console and a window's own presentation then cost the frame nothing.
    // The explorer and the views read the renderer between frames, so they
    // draw and show one frame at a time.
    const bool overlapped = !options.explore && options.view == RenderView::Picture &&
                            options.supersample == 1 && renderer.threadCount() > 1;
    // Otherwise the threads wait while a frame is shown, and copy it into
    // the console meanwhile.
    std::optional<LentCopyThreads> copyThreads;
    if (!overlapped) copyThreads.emplace(renderer, window);
    // The materials, the world with its planes and spheres, and the lights.
    DemoScene scene(images);
    std::unique_ptr<Recording> recording;
    if (options.record) {
        recording = Recording::start(options, window.width, window.height, err);
        if (!recording) return 1;
    }

    const std::optional<std::int64_t> limit = frameLimit(options);
    // Measured only for the summary line (every headless run has a limit,
    // --stats asks for it, and the page shows the summary of every run
    // however it ended), in
    // memory that does not grow. The wall clock, whatever drives the
    // animation.
    const bool summarised =
        limit.has_value() || options.stats || kit.backend == ptc::Backend::Canvas;
    FrameTimes frameSeconds;
    // With --stats, also the render step alone: the rest of a frame is the
    // main thread's, whatever the thread count.
    std::optional<FrameTimes> renderSeconds;
    if (options.stats) renderSeconds.emplace();
    std::int64_t framesShown = 0;
    ptc::Clock wall;
    ptc::Clock renderClock;
    ptc::Clock recordClock;
    RayCounters counted;
    FrameViews views(renderer, window, options.stats);
    std::optional<ExplorerRun> explorer;
    if (options.explore) explorer.emplace(options, window, renderer);
    // After each frame is shown, in either loop: true when the run ends there.
    auto frameShown = [&] {
        // A video that can no longer be written ends the run.
        bool ends =
            recording && !recording->add(window.console->presentedFrame(), recordClock.time());
        // A signal ends the run with this frame, the video's last.
        ends = ends || interruption.requested();
        if (summarised) frameSeconds.add(wall.delta());
        ++framesShown;
        return ends || (limit && framesShown >= *limit);
    };
    // --max-fps caps the presentations; in a window the fixed clock is held
    // to the wall clock, one step of animation per step of time, unless
    // --max-fps says otherwise. The browser paces itself.
    double pacePeriod = 0.0;
    if (options.maxFps) {
        pacePeriod = *options.maxFps > 0 ? 1.0 / *options.maxFps : 0.0;
    } else if (kit.backend == ptc::Backend::Window && options.timeStep) {
        pacePeriod = *options.timeStep;
    }
    if (kit.backend == ptc::Backend::Canvas) pacePeriod = 0.0;
    FramePacer pacer(pacePeriod);
    // A window nobody can see (minimised) is drawn no more until it can be;
    // true when a key or the close came meanwhile.
    const bool watchesVisibility = kit.backend == ptc::Backend::Window;
    auto waitWhileHidden = [&](bool endsOnKey) {
        if (!watchesVisibility || !window.console) return false;
        while (window.console->hidden()) {
            window.console->waitForEvent(0.1);
            if (endsOnKey && window.console->key()) return true;
            if (!endsOnKey && window.console->eventWaiting()) return false;
        }
        return false;
    };
    // Supersampled pictures, and the explorer's still picture refined one
    // sample a frame.
    std::optional<Supersampler> sampler;
    if (options.supersample > 1 || options.explore) {
        sampler.emplace(std::size_t{window.width} * window.height);
    }
    constexpr std::uint32_t refineSamples = Supersampler::refineSide * Supersampler::refineSide;
    std::uint32_t refined = 0;
    auto renderSample = [&](std::uint32_t index, std::uint32_t side) {
        const Supersampler::Offset offset = Supersampler::offset(index, side);
        renderer.camera.setSubPixelOffset(offset.right, offset.down);
        views.render(RenderView::Picture, scene.root(), scene.lightList());
        renderer.camera.setSubPixelOffset(0.0f, 0.0f);
        sampler->add(window.pixels);
    };
    // Only where a person waits at the window: offscreen every frame counts.
    const bool idles = kit.backend == ptc::Backend::Window;
    bool keyPressed = false;
    if (overlapped) {
        std::vector<std::uint32_t> pictures[2];
        for (auto& picture : pictures) picture.assign(std::size_t{window.width} * window.height, 0);
        FramesInFlight drawing(renderer);
        std::int64_t framesBegun = 0;
        // Each frame reads the clock as it begins, in the order shown.
        auto beginFrame = [&](std::uint32_t* picture) {
            if (limit && framesBegun >= *limit) return;
            scene.animate(renderer, DemoScene::animationTime(window.time()));
            holdCamera(renderer, options);
            drawing.begin(scene.root(), scene.lightList(), picture);
            ++framesBegun;
        };
        // Two frames under way: the threads go on to the second as soon as
        // they have nothing left of the first, instead of waiting for its
        // last rows. (A third picture, so that the next frame could begin
        // before this one is shown, measured no faster.)
        beginFrame(pictures[0].data());
        beginFrame(pictures[1].data());
        int shown = 0;
        do {
            drawing.finish();
            if (renderSeconds) renderSeconds->add(renderer.lastRenderSeconds());
            counted += renderer.lastFrameCounters();
            window.pixels = pictures[shown].data();
            if (options.overlay == Overlay::All) {
                drawLogo(logo, logoPlacement, window.pixels, window.width);
            }
            pacer.wait(*window.console, true);
            keyPressed = window.update();
            keyPressed = endsPlainDemo(window) || keyPressed;
            keyPressed = frameShown() || keyPressed;
            keyPressed = keyPressed || waitWhileHidden(true);
            // Shown, its picture takes the frame after the one under way.
            if (!keyPressed) beginFrame(pictures[shown].data());
            shown = 1 - shown;
        } while (!keyPressed);
        // A frame begun but not to be shown.
        drawing.finishAll();
        // The window shows its last frame once more as it closes, from its
        // own surface, as after a plain loop.
        if (window.pixels != nullptr) {
            const std::vector<std::uint32_t>& last = pictures[1 - shown];
            std::copy(last.begin(), last.end(), window.pixels);
        }
    } else {
        do {
            if (explorer) {
                explorer->beginFrame(window.time(), scene);
                // Its keys arrive before the frame is drawn: a quit among them
                // ends the run on the frame already shown, as in the plain demo.
                if (framesShown > 0 && explorer->quitBeforeDrawing(out, err)) break;
                // Nothing moves: nothing new to draw, and next to no
                // processor time spent until something does.
                if (framesShown > 0 && idles && explorer->still() &&
                    (options.supersample > 1 || explorer->view() != RenderView::Picture ||
                     refined >= refineSamples)) {
                    window.console->waitForEvent(0.1);
                    continue;
                }
            } else {
                const float t = DemoScene::animationTime(window.time());
                scene.animate(renderer, t);
                holdCamera(renderer, options);
            }
            const RenderView view = explorer ? explorer->view() : options.view;
            if (renderSeconds) renderClock.delta();
            const bool refining = explorer && options.supersample == 1 &&
                                  view == RenderView::Picture && explorer->still();
            if (!refining) refined = 0;
            if (refining) {
                // One more sample of the still picture each frame, toward
                // --supersample 4, and then the finished picture again.
                if (refined < refineSamples) {
                    if (refined == 0) sampler->reset();
                    renderSample(refined, Supersampler::refineSide);
                    ++refined;
                }
                sampler->resolve(window.pixels);
            } else if (options.supersample > 1 && view == RenderView::Picture) {
                sampler->reset();
                for (std::uint32_t i = 0; i < options.supersample * options.supersample; ++i) {
                    renderSample(i, options.supersample);
                }
                sampler->resolve(window.pixels);
            } else {
                views.render(view, scene.root(), scene.lightList());
            }
            if (explorer) explorer->setRefinement(refined, refining ? refineSamples : 0);
            if (renderSeconds) renderSeconds->add(renderClock.delta());
            counted += renderer.lastFrameCounters();
            // The view's text goes under the frame rate, and under the explorer's line.
            views.draw(view, explorer ? 2 : 1);
            if (options.overlay == Overlay::All) {
                drawLogo(logo, logoPlacement, window.pixels, window.width);
            }
            if (explorer) explorer->drawOverlays();
            pacer.wait(*window.console, !explorer);
            keyPressed = window.update();
            if (explorer) {
                // Only the explorer's own keys end it; the others steer.
                keyPressed = explorer->endFrame(out, err);
            } else {
                keyPressed = endsPlainDemo(window) || keyPressed;
            }
            keyPressed = frameShown() || keyPressed;
            keyPressed = keyPressed || waitWhileHidden(!explorer);
        } while (!keyPressed);
    }
    const double totalSeconds = wall.time();

    int exitCode = 0;
    if (recording && !recording->finish(err)) exitCode = 1;
    if (options.screenshot) {
        std::string error;
        if (!writePng(*options.screenshot, window.console->presentedFrame(), window.width,
                      window.height, error)) {
            err << "kestonia: cannot write screenshot '" << options.screenshot->string()
                << "': " << error << '\n';
            exitCode = 1;
        }
    }
    if (summarised) {
        std::string extra =
            options.stats ? formatRayStatistics(counted, frameSeconds.count()) + ' ' +
                                formatRenderTimes(*renderSeconds) + ' ' +
                                formatPresentIntervals(frameSeconds) + " [simd " +
                                std::string(simdTargetName(renderer.getSimdTarget())) + "]"
                          : std::string();
        if (options.stats) {
            extra += explorerStatistics(explorer ? explorer->state() : nullptr, views);
            char shown[64];
            std::snprintf(shown, sizeof shown, " [rate shown %.1f Hz]", window.frameRate());
            extra += shown;
        }
        out << formatRunSummary(frameSeconds, totalSeconds, extra) << '\n' << std::flush;
    }

    // Teardown happens as the locals go out of scope: the light list, the
    // world, the materials, the renderer, the logo, and last the window, whose
    // destructor presents the final frame and closes the console.
    return exitCode;
}
