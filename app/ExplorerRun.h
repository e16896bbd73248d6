#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/Explorer.h"
#include "app/Options.h"
#include "kit/Clock.h"

class DemoScene;
class FrameViews;
class DisplayWindow;
class Renderer;

// The explorer inside the frame loop: it reads the window's input before each
// frame, places the camera and applies the settings the keys changed, draws
// its overlays, and writes the screenshots asked for once the frame is shown.
class ExplorerRun {
public:
    ExplorerRun(const Options& options, DisplayWindow& window, Renderer& renderer);

    // `clockSeconds` is the window clock's reading for this frame (read once
    // per frame: the fixed clock advances with every reading). The first
    // frame starts the camera where the demo's camera is at that reading.
    void beginFrame(double clockSeconds, DemoScene& scene);
    // After beginFrame: whether the keys just read end the run before this
    // frame is drawn. The screenshots asked for with them are then written
    // of the frame shown.
    bool quitBeforeDrawing(std::ostream& out, std::ostream& err);
    // After beginFrame: whether this frame would show the same as the one
    // before (paused, no key held, no input since): nothing to draw.
    bool still() const;
    // How far the still picture is refined (`total` 0: it is not).
    void setRefinement(std::uint32_t done, std::uint32_t total) {
        refined_ = done;
        refineTotal_ = total;
    }
    // The statistics line under the frame rate, and the help when shown.
    void drawOverlays();
    // After the frame has been presented. Returns whether the run should end.
    bool endFrame(std::ostream& out, std::ostream& err);

    // Null before the first frame.
    const Explorer* state() const { return explorer_ ? &*explorer_ : nullptr; }
    RenderView view() const { return explorer_ ? explorer_->view() : initialView_; }

private:
    void writeScreenshot(std::ostream& out, std::ostream& err);

    DisplayWindow& window_;
    Renderer& renderer_;
    std::optional<Explorer> explorer_;
    std::optional<CameraPlacement> camera_;
    bool cameraToPrint_ = false;
    RenderView initialView_;
    bool initialTraceAll_;
    double stepSeconds_;
    double previousSeconds_ = 0.0;
    double delta_ = 0.0;
    bool showsStatsLine_;
    // "h: keys" is shown for the first seconds of a window, until h is pressed.
    static constexpr double hintSeconds = 6.0;
    bool hintDone_;
    ptc::Clock hintClock_;
    bool stillClock_;
    bool headless_;
    ptc::Clock cameraClock_;
    bool inputThisFrame_ = false;
    std::uint32_t refined_ = 0;
    std::uint32_t refineTotal_ = 0;
    // The next screenshot number to try.
    std::uint32_t nextScreenshot_ = 1;
};

// What --stats adds to the summary line for the explorer and the views, each
// part after a space: where the camera ended ("[camera at 12.000 -3.500
// 80.000]") and the samples view's classes per frame shown in it ("[samples
// view per frame: 19521 grid, 3021 step 1, 8012 step 2, 278175
// interpolated]"). Empty when neither applies.
std::string explorerStatistics(const Explorer* explorer, const FrameViews& views);
