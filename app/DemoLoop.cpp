#include "app/DemoLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <vector>

#include "app/DemoScene.h"
#include "app/Interruption.h"
#include "app/PresentationSchedule.h"
#include "app/Recording.h"
#include "app/RunSummary.h"
#include "display/DisplayWindow.h"
#include "display/Image.h"
#include "display/LogoPlacement.h"
#include "kit/KeyNames.h"
#include "render/frame/CpuRelax.h"
#include "render/frame/Renderer.h"

namespace {

// Any key but a lone modifier and the window's close end the plain demo,
// scripted ones included.
bool endsPlainDemo(DisplayWindow& window) {
    if (!window.console) return true;
    bool ends = false;
    ptc::Event event;
    while (window.console->pollEvent(event)) {
        ends =
            ends ||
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

// --max-fps caps the presentations; in a window the fixed clock is held to
// the wall clock, one step of animation per step of time, unless --max-fps
// says otherwise. The browser paces itself.
double pacePeriod(const Options& options, const ptc::KitSettings& kit) {
    if (kit.backend == ptc::Backend::Canvas) return 0.0;
    if (options.maxFps) return *options.maxFps > 0 ? 1.0 / *options.maxFps : 0.0;
    if (kit.backend == ptc::Backend::Window && options.timeStep) return *options.timeStep;
    return 0.0;
}

// Holds a finished frame until its turn: the last milliseconds spun rather
// than slept, since a thread that sleeps while the renderer's threads fill
// every core wakes late, and a late presentation leaves the threads without
// a frame to draw.
void holdUntil(FramePacer::Steady::time_point until, ptc::Console& console) {
    constexpr std::chrono::milliseconds spun(4);
    if (until - FramePacer::Steady::now() > spun) {
        FramePacer::waitUntil(until - spun, console, true);
    }
    while (FramePacer::Steady::now() < until) cpuRelax();
}

constexpr std::uint32_t refineSamples = Supersampler::refineSide * Supersampler::refineSide;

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

DemoLoop::DemoLoop(const Options& options, const ptc::KitSettings& kit, DisplayWindow& window,
                   Renderer& renderer, DemoScene& scene, const Image& logo,
                   const LogoPlacement& logoPlacement, Recording* recording,
                   const Interruption& interruption)
    : options_(options),
      kit_(kit),
      window_(window),
      renderer_(renderer),
      scene_(scene),
      logo_(logo),
      logoPlacement_(logoPlacement),
      recording_(recording),
      interruption_(interruption),
      limit_(frameLimit(options)),
      summarised_(limit_.has_value() || options.stats || kit.backend == ptc::Backend::Canvas),
      views_(renderer, window, options.stats),
      pacer_(pacePeriod(options, kit)) {
    if (options.stats) renderSeconds_.emplace();
    if (options.explore) explorer_.emplace(options, window, renderer);
    if (options.supersample > 1 || options.explore) {
        sampler_.emplace(std::size_t{window.width} * window.height);
    }
}

double DemoLoop::run(bool overlapped, std::ostream& out, std::ostream& err) {
    if (overlapped) {
        runOverlapped();
    } else {
        runOneAtATime(out, err);
    }
    return wall_.time();
}

bool DemoLoop::spacesEvenly() const {
    return kit_.backend == ptc::Backend::Window && !pacer_.paces();
}

void DemoLoop::runOverlapped() {
    // Three pictures: one on the screen, one the threads draw, and one for
    // the frame after, begun while the main thread holds a finished frame
    // for its turn on the screen.
    std::vector<std::uint32_t> pictures[3];
    for (auto& picture : pictures) picture.assign(std::size_t{window_.width} * window_.height, 0);
    FramesInFlight drawing(renderer_);
    std::int64_t framesBegun = 0;
    // Each frame reads the clock as it begins, in the order shown, `lead`
    // seconds ahead when it is known when it will be shown.
    auto beginFrame = [&](std::uint32_t* picture, double lead) {
        if (limit_ && framesBegun >= *limit_) return;
        scene_.animate(renderer_, DemoScene::animationTime(window_.time() + lead));
        holdCamera(renderer_, options_);
        drawing.begin(scene_.root(), scene_.lightList(), picture);
        ++framesBegun;
    };
    const bool even = spacesEvenly();
    // The fixed clock's frames are the same whenever they are shown.
    const bool leads = even && !kit_.fixedClock;
    PresentationSchedule schedule;
    using Steady = FramePacer::Steady;
    const Steady::time_point origin = Steady::now();
    auto secondsNow = [&] { return std::chrono::duration<double>(Steady::now() - origin).count(); };
    // A wait shorter than this costs more in the sleep's own lateness than
    // it evens out.
    constexpr double shortestWait = 0.0002;
    // Two frames under way: the threads go on to the second as soon as they
    // have nothing left of the first, instead of waiting for its last rows.
    beginFrame(pictures[0].data(), 0.0);
    beginFrame(pictures[1].data(), 0.0);
    if (options_.stats) finishSeconds_.emplace();
    for (std::int64_t frame = 0;; ++frame) {
        drawing.finish();
        const double finished = secondsNow();
        noteFinished(finished);
        const double presentAt = even ? schedule.presentAt(finished) : finished;
        // The frame after the next shows about two intervals after this one.
        const double lead = leads ? presentAt + 2.0 * schedule.interval() - finished : 0.0;
        std::uint32_t* const after = pictures[(frame + 2) % 3].data();
        // Held for its turn, the frame leaves the threads two to draw;
        // otherwise the next begins once it is shown, as the threads
        // finish frames most evenly with one frame under way at a time
        // and the next begun as they near its end.
        const bool holds = presentAt - finished >= shortestWait;
        if (holds) beginFrame(after, lead);
        window_.pixels = pictures[frame % 3].data();
        drawLogoIfShown();
        const double holdBegins = secondsNow();
        if (holds) {
            holdUntil(origin + std::chrono::duration_cast<Steady::duration>(
                                   std::chrono::duration<double>(presentAt)),
                      *window_.console);
        } else {
            pacer_.wait(*window_.console, true);
        }
        const double holdEnds = secondsNow();
        bool ends = window_.update();
        ends = endsPlainDemo(window_) || ends;
        ends = frameShown() || ends;
        if (even) schedule.shown(secondsNow() - finished - (holdEnds - holdBegins));
        ends = ends || waitWhileHidden(true);
        if (ends) {
            // Frames begun but not to be shown.
            drawing.finishAll();
            showAgainAsItCloses(pictures[frame % 3]);
            return;
        }
        if (!holds) beginFrame(after, lead);
    }
}

void DemoLoop::noteFinished(double finishedSeconds) {
    if (renderSeconds_) renderSeconds_->add(renderer_.lastRenderSeconds());
    counted_ += renderer_.lastFrameCounters();
    if (finishSeconds_ && lastFinished_) finishSeconds_->add(finishedSeconds - *lastFinished_);
    lastFinished_ = finishedSeconds;
}

void DemoLoop::showAgainAsItCloses(const std::vector<std::uint32_t>& picture) {
    // The window shows its last frame once more as it closes, from its own
    // surface, as after a frame drawn into it.
    if (window_.pixels != nullptr) std::copy(picture.begin(), picture.end(), window_.pixels);
}

void DemoLoop::runOneAtATime(std::ostream& out, std::ostream& err) {
    bool ends = false;
    do {
        if (explorer_) {
            bool explorerEnds = false;
            if (!explorerFrameBegins(out, err, explorerEnds)) {
                if (explorerEnds) return;
                continue;
            }
        } else {
            scene_.animate(renderer_, DemoScene::animationTime(window_.time()));
            holdCamera(renderer_, options_);
        }
        const RenderView view = explorer_ ? explorer_->view() : options_.view;
        if (renderSeconds_) renderClock_.delta();
        renderView(view);
        if (renderSeconds_) renderSeconds_->add(renderClock_.delta());
        counted_ += renderer_.lastFrameCounters();
        // The view's text goes under the frame rate, and under the explorer's line.
        views_.draw(view, explorer_ ? 2 : 1);
        drawLogoIfShown();
        if (explorer_) explorer_->drawOverlays();
        pacer_.wait(*window_.console, !explorer_);
        ends = window_.update();
        if (explorer_) {
            // Only the explorer's own keys end it; the others steer.
            ends = explorer_->endFrame(out, err);
        } else {
            ends = endsPlainDemo(window_) || ends;
        }
        ends = frameShown() || ends;
        ends = ends || waitWhileHidden(!explorer_);
    } while (!ends);
}

bool DemoLoop::explorerFrameBegins(std::ostream& out, std::ostream& err, bool& ends) {
    explorer_->beginFrame(window_.time(), scene_);
    // Its keys arrive before the frame is drawn: a quit among them ends the
    // run on the frame already shown, as in the plain demo.
    if (framesShown_ > 0 && explorer_->quitBeforeDrawing(out, err)) {
        ends = true;
        return false;
    }
    // Nothing moves: nothing new to draw, and next to no processor time
    // spent until something does. Only where a person waits at the window:
    // offscreen every frame counts.
    const bool idles = kit_.backend == ptc::Backend::Window;
    if (framesShown_ > 0 && idles && explorer_->still() &&
        (options_.supersample > 1 || explorer_->view() != RenderView::Picture ||
         refined_ >= refineSamples)) {
        window_.console->waitForEvent(0.1);
        return false;
    }
    return true;
}

void DemoLoop::renderView(RenderView view) {
    const bool refining =
        explorer_ && options_.supersample == 1 && view == RenderView::Picture && explorer_->still();
    if (!refining) refined_ = 0;
    if (refining) {
        // One more sample of the still picture each frame, toward
        // --supersample 4, and then the finished picture again.
        if (refined_ < refineSamples) {
            if (refined_ == 0) sampler_->reset();
            renderSample(refined_, Supersampler::refineSide);
            ++refined_;
        }
        sampler_->resolve(window_.pixels);
    } else if (options_.supersample > 1 && view == RenderView::Picture) {
        sampler_->reset();
        for (std::uint32_t i = 0; i < options_.supersample * options_.supersample; ++i) {
            renderSample(i, options_.supersample);
        }
        sampler_->resolve(window_.pixels);
    } else {
        views_.render(view, scene_.root(), scene_.lightList());
    }
    if (explorer_) explorer_->setRefinement(refined_, refining ? refineSamples : 0);
}

void DemoLoop::renderSample(std::uint32_t index, std::uint32_t side) {
    const Supersampler::Offset offset = Supersampler::offset(index, side);
    renderer_.camera.setSubPixelOffset(offset.right, offset.down);
    views_.render(RenderView::Picture, scene_.root(), scene_.lightList());
    renderer_.camera.setSubPixelOffset(0.0f, 0.0f);
    sampler_->add(window_.pixels);
}

void DemoLoop::drawLogoIfShown() {
    if (options_.overlay == Overlay::All) {
        drawLogo(logo_, logoPlacement_, window_.pixels, window_.width);
    }
}

bool DemoLoop::frameShown() {
    // A video that can no longer be written ends the run.
    bool ends =
        recording_ && !recording_->add(window_.console->presentedFrame(), recordClock_.time());
    // A signal ends the run with this frame, the video's last.
    ends = ends || interruption_.requested();
    if (summarised_) frameSeconds_.add(wall_.delta());
    ++framesShown_;
    return ends || (limit_ && framesShown_ >= *limit_);
}

bool DemoLoop::waitWhileHidden(bool endsOnKey) {
    if (kit_.backend != ptc::Backend::Window || !window_.console) return false;
    while (window_.console->hidden()) {
        window_.console->waitForEvent(0.1);
        if (endsOnKey && window_.console->key()) return true;
        if (!endsOnKey && window_.console->eventWaiting()) return false;
    }
    return false;
}

std::string DemoLoop::summary(double totalSeconds) const {
    std::string extra;
    if (options_.stats) {
        extra =
            formatRayStatistics(counted_, frameSeconds_.count()) + ' ' +
            formatRenderTimes(*renderSeconds_) + ' ' + formatIntervals("present", frameSeconds_) +
            (finishSeconds_ ? ' ' + formatIntervals("finish", *finishSeconds_) : std::string()) +
            " [simd " + std::string(simdTargetName(renderer_.getSimdTarget())) + "]";
        extra += explorerStatistics(explorer_ ? explorer_->state() : nullptr, views_);
        char shown[64];
        std::snprintf(shown, sizeof shown, " [rate shown %.1f Hz]", window_.frameRate());
        extra += shown;
    }
    return formatRunSummary(frameSeconds_, totalSeconds, extra);
}
