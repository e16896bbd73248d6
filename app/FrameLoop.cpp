#include "app/FrameLoop.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/DataSearch.h"
#include "app/DemoScene.h"
#include "app/ExplorerRun.h"
#include "app/FrameViews.h"
#include "app/Interruption.h"
#include "app/LentCopyThreads.h"
#include "app/Recording.h"
#include "app/RunSummary.h"
#include "app/Screenshot.h"
#include "display/DisplayWindow.h"
#include "display/Image.h"
#include "display/LogoPlacement.h"
#include "kit/Clock.h"
#include "kit/KeyNames.h"
#include "render/Renderer.h"

ptc::KitSettings kitSettingsFor(const Options& options) {
    ptc::KitSettings kit;
    kit.fullscreen = options.fullscreen;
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
    window.showFrameRate = true;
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
    const bool overlapped =
        !options.explore && options.view == RenderView::Picture && renderer.threadCount() > 1;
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
    // and the page shows the summary of every run however it ended), in
    // memory that does not grow. The wall clock, whatever drives the
    // animation.
    const bool summarised = limit.has_value() || (options.explore && options.stats) ||
                            kit.backend == ptc::Backend::Canvas;
    FrameTimes frameSeconds;
    // With --stats, also the render step alone: the rest of a frame is the
    // main thread's, whatever the thread count.
    std::optional<FrameTimes> renderSeconds;
    if (options.stats) renderSeconds.emplace();
    std::int64_t framesShown = 0;
    ptc::Clock wall;
    ptc::Clock renderClock;
    RayCounters counted;
    FrameViews views(renderer, window, options.stats);
    std::optional<ExplorerRun> explorer;
    if (options.explore) explorer.emplace(options, window, renderer);
    // After each frame is shown, in either loop: true when the run ends there.
    auto frameShown = [&] {
        // A video that can no longer be written ends the run.
        bool ends = recording && !recording->add(window.console->presentedFrame());
        // A signal ends the run with this frame, the video's last.
        ends = ends || interruption.requested();
        if (summarised) frameSeconds.add(wall.delta());
        ++framesShown;
        return ends || (limit && framesShown >= *limit);
    };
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
            drawLogo(logo, logoPlacement, window.pixels, window.width);
            keyPressed = window.update();
            keyPressed = endsPlainDemo(window) || keyPressed;
            keyPressed = frameShown() || keyPressed;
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
            } else {
                const float t = DemoScene::animationTime(window.time());
                scene.animate(renderer, t);
                holdCamera(renderer, options);
            }
            const RenderView view = explorer ? explorer->view() : options.view;
            if (renderSeconds) renderClock.delta();
            views.render(view, scene.root(), scene.lightList());
            if (renderSeconds) renderSeconds->add(renderClock.delta());
            counted += renderer.lastFrameCounters();
            // The view's text goes under the frame rate, and under the explorer's line.
            views.draw(view, explorer ? 2 : 1);
            drawLogo(logo, logoPlacement, window.pixels, window.width);
            if (explorer) explorer->drawOverlays();
            keyPressed = window.update();
            if (explorer) {
                // Only the explorer's own keys end it; the others steer.
                keyPressed = explorer->endFrame(out, err);
            } else {
                keyPressed = endsPlainDemo(window) || keyPressed;
            }
            keyPressed = frameShown() || keyPressed;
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
                                formatRenderTimes(*renderSeconds) + " [simd " +
                                std::string(simdTargetName(renderer.getSimdTarget())) + "]"
                          : std::string();
        if (options.stats) {
            extra += explorerStatistics(explorer ? explorer->state() : nullptr, views);
        }
        out << formatRunSummary(frameSeconds, totalSeconds, extra) << '\n' << std::flush;
    }

    // Teardown happens as the locals go out of scope: the light list, the
    // world, the materials, the renderer, the logo, and last the window, whose
    // destructor presents the final frame and closes the console.
    return exitCode;
}
