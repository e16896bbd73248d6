#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/ExplorerRun.h"
#include "app/FramePacer.h"
#include "app/FrameTimes.h"
#include "app/FrameViews.h"
#include "app/Options.h"
#include "app/Supersampler.h"
#include "kit/Clock.h"
#include "kit/KitSettings.h"
#include "render/sample/RayCounters.h"

class DemoScene;
class DisplayWindow;
class Image;
class Interruption;
class Recording;
class Renderer;
struct LogoPlacement;

// The frames of one run, from the first until a key, the frame limit, a
// signal or a video that can no longer be written ends them, with what the
// run measures of them for its summary line. The objects it draws with are
// the caller's and outlive it.
class DemoLoop {
public:
    DemoLoop(const Options& options, const ptc::KitSettings& kit, DisplayWindow& window,
             Renderer& renderer, DemoScene& scene, const Image& logo,
             const LogoPlacement& logoPlacement, Recording* recording,
             const Interruption& interruption);

    // Runs the frames and returns the seconds they took on the wall clock.
    // `overlapped`: the plain demo's frames drawn by the renderer's threads
    // while the main thread shows the one before (runOverlapped); otherwise
    // one frame at a time.
    double run(bool overlapped, std::ostream& out, std::ostream& err);

    // Whether the run ends with a summary line: every headless run has a
    // limit, --stats asks for it, and the page shows the summary of every
    // run however it ended.
    bool summarised() const { return summarised_; }
    std::string summary(double totalSeconds) const;

private:
    void runOverlapped();
    void runOneAtATime(std::ostream& out, std::ostream& err);
    // The overlapped loop's frame just finished: its render time, rays and
    // completion interval counted.
    void noteFinished(double finishedSeconds);
    void showAgainAsItCloses(const std::vector<std::uint32_t>& picture);
    // The explorer's frame before drawing: false when it is not to be drawn,
    // `ends` true when the run ends there.
    bool explorerFrameBegins(std::ostream& out, std::ostream& err, bool& ends);
    // Draws the frame of `view` into the window's pixels: one picture, the
    // supersampled one, or one more sample of the explorer's still picture.
    void renderView(RenderView view);
    void renderSample(std::uint32_t index, std::uint32_t side);
    void drawLogoIfShown();
    // After each frame is shown, in either loop: true when the run ends there.
    bool frameShown();
    // A window nobody can see (minimised) is drawn no more until it can be;
    // true when a key or the close came meanwhile.
    bool waitWhileHidden(bool endsOnKey);
    // Whether the plain demo's frames are spaced evenly by their completion
    // times (a window with no other pacing).
    bool spacesEvenly() const;

    const Options& options_;
    const ptc::KitSettings& kit_;
    DisplayWindow& window_;
    Renderer& renderer_;
    DemoScene& scene_;
    const Image& logo_;
    const LogoPlacement& logoPlacement_;
    Recording* recording_;
    const Interruption& interruption_;

    std::optional<std::int64_t> limit_;
    bool summarised_;
    // The wall clock between presentations, whatever drives the animation,
    // in memory that does not grow.
    FrameTimes frameSeconds_;
    // With --stats, also the render step alone: the rest of a frame is the
    // main thread's, whatever the thread count.
    std::optional<FrameTimes> renderSeconds_;
    // With --stats, when the overlapped loop's frames were finished, to
    // set beside when they were shown.
    std::optional<FrameTimes> finishSeconds_;
    std::optional<double> lastFinished_;
    std::int64_t framesShown_ = 0;
    ptc::Clock wall_;
    ptc::Clock renderClock_;
    ptc::Clock recordClock_;
    RayCounters counted_;
    FrameViews views_;
    std::optional<ExplorerRun> explorer_;
    FramePacer pacer_;
    // Supersampled pictures, and the explorer's still picture refined one
    // sample a frame.
    std::optional<Supersampler> sampler_;
    std::uint32_t refined_ = 0;
};
