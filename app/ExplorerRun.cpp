/*
 * Carries one Explorer through the frames of a run and connects it to the window, the renderer and
 * the scene. In each frame beginFrame comes first: it advances the explorer, reads the waiting
 * events and sets up camera and lights. The overlays go over the drawn pixels afterwards, and
 * endFrame prints the camera and writes the screenshots asked for. The explorer does not exist
 * until the first beginFrame, which the quit check and endFrame rely on.
 */
#include "app/ExplorerRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <system_error>

#include "app/DemoScene.h"
#include "app/FrameViews.h"
#include "app/OutputFile.h"
#include "app/Screenshot.h"
#include "display/DarkBand.h"
#include "display/DisplayWindow.h"
#include "display/HelpOverlay.h"
#include "display/StatsLineText.h"
#include "kit/KitSettings.h"
#include "render/frame/Renderer.h"

namespace {

// What `.` advances a paused clock by when no fixed step is given: one frame
// at 60 frames per second.
constexpr double defaultStepSeconds = 1.0 / 60.0;
// The largest number that fills the four digits of the file name.
constexpr std::uint32_t maxScreenshotNumber = 9999;

}  // namespace

// The explorer is not made here, because its starting camera comes from the animation at the first
// frame's clock reading. A time step of zero is a step that was given: it is kept as zero and
// makes the scene clock still.
ExplorerRun::ExplorerRun(const Options& options, DisplayWindow& window, Renderer& renderer)
    : window_(window),
      renderer_(renderer),
      camera_(options.camera),
      initialView_(options.view),
      initialTraceAll_(options.traceAll),
      stepSeconds_(options.timeStep ? *options.timeStep : defaultStepSeconds),
      showsStatsLine_(options.overlay != Overlay::None),
      // Only in a desktop window: offscreen nobody reads it, the page lists
      // the keys itself, and those pictures must not depend on how long the
      // run took.
      hintDone_(options.headless || options.overlay == Overlay::None ||
                ptc::platformBackend != ptc::Backend::Window),
      stillClock_(options.timeStep && *options.timeStep == 0.0),
      headless_(options.headless) {}

// True when the next frame would show the same scene from the same camera. A hint not yet finished
// counts as change, since its text still has to disappear, and so does input read in the latest
// beginFrame, which may have altered the view or the exposure.
bool ExplorerRun::still() const {
    return explorer_ && !explorer_->moving() && !inputThisFrame_ && hintDone_;
}

void ExplorerRun::beginFrame(double clockSeconds, DemoScene& scene) {
    if (!explorer_) {
        // Run for the camera it places: the explorer takes over position and direction from the
        // renderer just below.
        scene.animate(renderer_, DemoScene::animationTime(clockSeconds));
        Explorer::Settings settings;
        settings.position = renderer_.camera.position;
        settings.direction = renderer_.camera.forward;
        settings.clockStart = clockSeconds;
        settings.stepSeconds = stepSeconds_;
        settings.traceAll = initialTraceAll_;
        settings.view = initialView_;
        settings.exposure = renderer_.exposure;
        explorer_.emplace(settings);
        // A camera given in the options replaces the animated start after the explorer is built;
        // the clock and the other settings stay.
        if (camera_) explorer_->place(*camera_);
        delta_ = 0.0;
        cameraClock_.start();
    } else {
        // Readings of 2.0 and then 2.5 advance the explorer by 0.5 s.
        delta_ = clockSeconds - previousSeconds_;
        double cameraSeconds = delta_;
        if (stillClock_) {
            // The scene stands still; the camera flies by the wall clock in a
            // window, and by a sixtieth of a second a frame offscreen, where
            // a scripted flight must repeat exactly.
            const double wall = cameraClock_.delta();
            cameraSeconds = headless_ ? defaultStepSeconds : wall;
        }
        // Done before the new events are read, so the elapsed time is charged to the keys known
        // from the frame before. A key that goes down now first moves the camera in the next
        // frame.
        explorer_->advance(delta_, cameraSeconds);
    }
    previousSeconds_ = clockSeconds;
    ptc::Event event;
    inputThisFrame_ = false;
    // The queue is emptied before the state is applied below, so toggles, steps and exposure
    // changes show in this very frame.
    while (window_.console->pollEvent(event)) {
        explorer_->handle(event);
        // A pointer moved without the button changes nothing.
        if (event.type != ptc::EventType::MouseMotion || event.leftButton) inputThisFrame_ = true;
    }
    if (explorer_->takeFullscreenToggle()) {
        window_.console->setFullscreen(!window_.console->fullscreen());
    }
    if (explorer_->takeCameraRequest()) {
        // From here on the camera is exactly where the printed text puts it,
        // so this frame and the printed view are one picture.
        explorer_->place(explorer_->placement());
        // The text is printed by endFrame, which quitBeforeDrawing also calls, so a request made
        // together with quitting is still answered.
        cameraToPrint_ = true;
    }

    renderer_.setTraceAll(explorer_->traceAll());
    if (explorer_->exposure() != renderer_.exposure) renderer_.setExposure(explorer_->exposure());
    // The lights and balls keep their animation; the camera is the user's.
    scene.animate(renderer_, DemoScene::animationTime(explorer_->sceneSeconds()));
    // This has to follow scene.animate, which sets the camera as well as the lights and would
    // overwrite the user's view.
    const Vector4 position = explorer_->position();
    renderer_.camera.setPosition(position);
    // The renderer's up points toward the bottom of the picture: the floor.
    renderer_.camera.lookAt(position + explorer_->direction(), {0.0f, 0.0f, -1.0f, 0.0f});
}

// Writes straight into the window's pixels, so it must run after the frame is drawn. Without a
// font, pixels or an explorer there is nothing to draw.
void ExplorerRun::drawOverlays() {
    if (!window_.font || window_.pixels == nullptr || !explorer_) return;
    const std::int64_t glyphHeight = window_.font->glyphHeight;
    const std::int64_t glyphWidth = window_.font->glyphWidth;
    if (showsStatsLine_) {
        const RayCounters& counters = renderer_.lastFrameCounters();
        const ExplorerStatus status{explorer_->paused(),
                                    explorer_->traceAll(),
                                    renderViewName(explorer_->view()).data(),
                                    explorer_->exposure(),
                                    refined_,
                                    refineTotal_};
        const OverlayLine line = statsLineText(counters.tracedPoints, counters.interpolatedPoints,
                                               counters.rays(), status);
        // On a dark band, so that it reads over the bright lights too.
        const std::int64_t length = static_cast<std::int64_t>(std::strlen(line.data()));
        // The band is one glyph wider than the text: 40 characters of 8 pixels get 328 pixels. It
        // covers the second text row, where the cursor is put next.
        darkenRectangle(window_.pixels, window_.width, window_.height, 0, glyphHeight,
                        (length + 1) * glyphWidth, glyphHeight);
        window_.cursorX = 0;
        window_.cursorY = static_cast<std::int32_t>(glyphHeight);
        window_.print(line.data());
    }
    if (explorer_->helpShown()) {
        drawHelpOverlay(window_);
        // Opening the help ends the hint for good, even if its time is not up.
        hintDone_ = true;
    } else if (!hintDone_) {
        if (hintClock_.time() < hintSeconds) {
            constexpr const char* hint = "h: keys";
            // Seven characters and one glyph to spare, on the row below the statistics line.
            darkenRectangle(window_.pixels, window_.width, window_.height, 0, glyphHeight * 2,
                            8 * glyphWidth, glyphHeight);
            window_.cursorX = 0;
            window_.cursorY = static_cast<std::int32_t>(glyphHeight * 2);
            window_.print(hint);
        } else {
            // Besides hiding the hint, this lets still() become true.
            hintDone_ = true;
        }
    }
}

// Ends the run without drawing another frame, but goes through endFrame first so that a camera
// text or screenshots asked for before the quit are not dropped. beginFrame must have run.
bool ExplorerRun::quitBeforeDrawing(std::ostream& out, std::ostream& err) {
    if (!explorer_->quitRequested()) return false;
    endFrame(out, err);
    return true;
}

bool ExplorerRun::endFrame(std::ostream& out, std::ostream& err) {
    if (cameraToPrint_) {
        cameraToPrint_ = false;
        out << "kestonia: view: --camera " << cameraPlacementText(explorer_->placement()) << '\n'
            << std::flush;
    }
    // Each press of the key gets its own file: three presses within one frame write the same
    // picture under three numbers.
    for (std::uint32_t n = explorer_->takeScreenshotRequests(); n > 0; --n) {
        writeScreenshot(out, err);
    }
    return explorer_->quitRequested();
}

// Finds a free number, writes the PNG through an OutputFile and then commits it under that name.
// The number is kept between calls, so a later search goes on from there and does not return to
// lower numbers freed meanwhile. Failures are reported on err and do not end the run.
void ExplorerRun::writeScreenshot(std::ostream& out, std::ostream& err) {
    auto nameFor = [](std::uint32_t number) {
        char name[32];
        std::snprintf(name, sizeof name, "kestonia-%04u.png", number);
        return std::string(name);
    };
    // The first free number; a file that appears under it meanwhile is kept
    // and the picture takes the next free one.
    auto taken = [](const std::string& name) {
        struct stat status {};
        // lstat does not follow links, so a dangling link counts as taken. So does a name that
        // cannot be examined: ENOENT alone means free.
        return ::lstat(name.c_str(), &status) == 0 || errno != ENOENT;
    };
    while (nextScreenshot_ <= maxScreenshotNumber && taken(nameFor(nextScreenshot_))) {
        ++nextScreenshot_;
    }
    if (nextScreenshot_ > maxScreenshotNumber) {
        err << "kestonia: no screenshot written: kestonia-0001.png to kestonia-"
            << maxScreenshotNumber << ".png all exist\n";
        return;
    }
    std::string name = nameFor(nextScreenshot_);
    std::string error;
    std::optional<OutputFile> output = OutputFile::create(name, error);
    bool written = false;
    if (output) {
        // fclose closes the descriptor it was given, so the stream gets a duplicate and the output
        // keeps its own for the commit.
        const int descriptor = ::dup(output->descriptor());
        if (std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr) {
            written = writePng(file, window_.console->presentedFrame(), window_.width,
                               window_.height, error);
            // Buffered data may reach the file only at this close, so a full disk can first show
            // here. An error already reported by writePng is kept.
            if (std::fclose(file) != 0 && written) {
                written = false;
                error = std::error_code(errno, std::generic_category()).message();
            }
        } else {
            // Read before close, which could change errno. A failed fdopen leaves the duplicate
            // open, so it is closed here.
            error = std::error_code(errno, std::generic_category()).message();
            if (descriptor >= 0) ::close(descriptor);
        }
        // If 0007 appeared since the search, the commit fails with EEXIST and the finished picture
        // is retargeted to 0008 without being encoded again. Any other error, or running out of
        // numbers, gives up with the message from the commit. The errno test must directly follow
        // the commit.
        while (written && !output->commit(error, false)) {
            if (errno != EEXIST || ++nextScreenshot_ > maxScreenshotNumber) {
                written = false;
                break;
            }
            name = nameFor(nextScreenshot_);
            output->retarget(name);
        }
    }
    if (written) {
        // Moves past the name just used. After a failure other than a taken name the number stays,
        // and the next request tries it again.
        ++nextScreenshot_;
        out << "kestonia: screenshot written to " << name << '\n' << std::flush;
    } else {
        err << "kestonia: cannot write screenshot '" << name << "': " << error << '\n';
    }
}

// Builds the optional parts of the summary. Each part brings its own leading space, so the result
// can be appended as it is; with no explorer and no samples view frames it is empty.
std::string explorerStatistics(const Explorer* explorer, const FrameViews& views) {
    std::string text;
    char part[256];
    if (explorer != nullptr) {
        const Vector4 p = explorer->position();
        std::snprintf(part, sizeof part, " [camera at %.3f %.3f %.3f]", p.x, p.y, p.z);
        text += part;
    }
    // The test for zero frames also guards the division below: 900 samples over 4 frames are shown
    // as 225.
    if (const std::uint64_t frames = views.samplesViewFrames(); frames > 0) {
        const SampleClassCounts& totals = views.sampleClassTotals();
        auto perFrame = [frames](std::uint64_t count) {
            return static_cast<double>(count) / static_cast<double>(frames);
        };
        std::snprintf(part, sizeof part,
                      " [samples view per frame: %.0f grid, %.0f step 1, %.0f step 2, %.0f "
                      "interpolated, %.0f traced-all]",
                      perFrame(totals[SampleClass::Grid]), perFrame(totals[SampleClass::FirstStep]),
                      perFrame(totals[SampleClass::SecondStep]),
                      perFrame(totals[SampleClass::Interpolated]),
                      perFrame(totals[SampleClass::Traced]));
        text += part;
    }
    return text;
}
