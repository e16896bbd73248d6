#include "app/FrameLoop.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/DataSearch.h"
#include "app/DemoLoop.h"
#include "app/DemoScene.h"
#include "app/Interruption.h"
#include "app/LentCopyThreads.h"
#include "app/Recording.h"
#include "app/Screenshot.h"
#include "display/DisplayWindow.h"
#include "display/Image.h"
#include "display/LogoPlacement.h"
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

// Writes --screenshot's picture of the frame presented last; false, with one
// line on `err`, when it cannot be written.
bool writeScreenshot(const Options& options, DisplayWindow& window, std::ostream& err) {
    std::string error;
    if (writePng(*options.screenshot, window.console->presentedFrame(), window.width, window.height,
                 error)) {
        return true;
    }
    err << "kestonia: cannot write screenshot '" << options.screenshot->string() << "': " << error
        << '\n';
    return false;
}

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
    // thread while the others draw the next ones into pictures of their own
    // (see DemoLoop::runOverlapped): the logo, the text, the copy into the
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

    DemoLoop loop(options, kit, window, renderer, scene, logo, logoPlacement, recording.get(),
                  interruption);
    const double totalSeconds = loop.run(overlapped, out, err);

    int exitCode = 0;
    if (recording && !recording->finish(err)) exitCode = 1;
    if (options.screenshot && !writeScreenshot(options, window, err)) exitCode = 1;
    if (loop.summarised()) out << loop.summary(totalSeconds) << '\n' << std::flush;

    // Teardown happens as the locals go out of scope: the light list, the
    // world, the materials, the renderer, the logo, and last the window, whose
    // destructor presents the final frame and closes the console.
    return exitCode;
}
