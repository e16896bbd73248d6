/*
 * Runs the whole demo through runDemo() and judges it by its exit code, its printed text and the
 * frames it presented. Most tests take their options from headless(), turn them into kit settings
 * with kitSettingsFor() and hang a PresentationLog on those before the run, which then holds the
 * last frame and the counts of presents and closes. The expected frames come from demoFrame(),
 * which drives scene and renderer directly without the loop. Pixel-for-pixel comparison works
 * because the clock is fixed and both sides use the same folder without images.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <tuple>
#include <vector>

#include "app/DataSearch.h"
#include "app/DemoScene.h"
#include "app/FrameLoop.h"
#include "app/Screenshot.h"
#include "display/DisplayWindow.h"
#include "kit/PresentationLog.h"
#include "render/frame/Renderer.h"
#include "tests/OffscreenWindow.h"

namespace {

// Here out and err are the streams handed to runDemo(). Text written straight to the process's
// stderr does not appear in them; tests that care about it capture it separately.
struct RunOutcome {
    int exitCode;
    std::string out;
    std::string err;
};

RunOutcome runDemoCapturing(const Options& options, const ptc::KitSettings& kit) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = runDemo(options, kit, out, err);
    return {exitCode, out.str(), err.str()};
}

// A folder without images, so that frames hold only what the loop drew.
std::filesystem::path noImages() {
    // headless() and demoFrame() both use this one empty folder, so the loop's frame and the
    // reference frame lack the same images.
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "app-no-images";
    std::filesystem::create_directories(dir);
    return dir;
}

// The time step fixes the clock: frame n is drawn for n * timeStep whatever the machine's speed.
// 64 x 48 divides evenly by 4, the spacing of the coarsest sample grid that the statistics test
// counts on.
Options headless(std::int64_t frames, double timeStep = 0.5) {
    Options options;
    options.dataDir = noImages();
    options.headless = true;
    options.frames = frames;
    options.timeStep = timeStep;
    options.width = 64;
    options.height = 48;
    return options;
}

// The demo frame at animation time t without any images, for comparison.
std::vector<std::uint32_t> demoFrame(std::uint32_t width, std::uint32_t height, float t,
                                     bool traceAll = false) {
    OffscreenWindow offscreen(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    DisplayWindow& window = offscreen.window;
    Renderer renderer(window.width, window.height, window.gamma);
    DemoScene::configure(renderer);
    renderer.setTraceAll(traceAll);
    // GoogleTest allows one stderr capture at a time, so a test must end its own capture before it
    // calls this function. The tests below keep to that order.
    testing::internal::CaptureStderr();  // the notes about missing images
    DemoScene scene(DataSearch({noImages()}));
    testing::internal::GetCapturedStderr();
    // The scene has to be moved to time t before its root and lights are rendered; the reverse
    // order would draw an earlier state.
    scene.animate(renderer, t);
    renderer.render(scene.root(), scene.lightList(), window.pixels);
    // Copies the pixels out, since the offscreen window and its buffer end with this function.
    return {window.pixels, window.pixels + static_cast<std::size_t>(width) * height};
}

// Reads a PNG into 0xRRGGBB pixels, the layout the presentation log is compared in. On failure it
// returns an empty vector and leaves width and height as they were, so a caller that set them to 0
// sees the failure in the size as well.
std::vector<std::uint32_t> readPng(const std::filesystem::path& path, std::uint32_t& width,
                                   std::uint32_t& height) {
    png_image image;
    // libpng's simplified interface requires a cleared structure with the version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    // The format must be chosen before PNG_IMAGE_SIZE is evaluated, because the buffer size
    // follows from it: three bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        return {};
    }
    width = image.width;
    height = image.height;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Bytes 255, 128, 0 become 0xFF0000 | 0x008000 | 0, which is 0xFF8000.
        pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) |
                    rgb[3 * i + 2];
    }
    return pixels;
}

TEST(FrameLoop, AKeyPendingAtStartStillRendersAndPresentsOneFrame) {
    const Options options = headless(100, 0.5);
    ptc::KitSettings kit = kitSettingsFor(options);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    // The key is waiting before the first frame. With a limit of 100 frames in the options, a run
    // that ends after one frame can only have been ended by the key.
    kit.offscreenKeyAfterFrames = 0;
    const RunOutcome r = runDemoCapturing(options, kit);
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 looks only at the start of the text, so this is a starts-with test;
    // the same form recurs below. It also checks the singular "frame".
    EXPECT_EQ(r.out.rfind("1 frame in ", 0), 0u) << r.out;
    // The frame's update, then the window's close showing that frame once more.
    EXPECT_EQ(log.presents, 2u);
    EXPECT_EQ(log.closes, 1u);
    // The first frame belongs to clock time 0, hence t = 0.
    EXPECT_EQ(log.lastFrame, demoFrame(64, 48, 0.0f));
}

TEST(FrameLoop, EndsAfterTheFrameLimitAndPrintsTheSummary) {
    const Options options = headless(5);
    ptc::KitSettings kit = kitSettingsFor(options);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    const RunOutcome r = runDemoCapturing(options, kit);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("5 frames in ", 0), 0u) << r.out;
    // One newline in all: the summary is a single line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    // Five frame updates, and the close showing the last one again.
    EXPECT_EQ(log.presents, 6u);
    EXPECT_EQ(log.closes, 1u);
    // Frame n reads the fixed clock at n * 0.5 s, and t is a tenth of that.
    EXPECT_EQ(log.lastFrame, demoFrame(64, 48, static_cast<float>(4 * 0.5 * 0.1)));
}

// The reference mode reaches the renderer: the frame is the one traced at
// every pixel, which differs from the adaptive one.
TEST(FrameLoop, TraceAllShowsTheFrameTracedAtEveryPixel) {
    Options options = headless(2);
    options.traceAll = true;
    ptc::KitSettings kit = kitSettingsFor(options);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    testing::internal::CaptureStderr();
    ASSERT_EQ(runDemoCapturing(options, kit).exitCode, 0);
    testing::internal::GetCapturedStderr();
    // The second of two frames has index 1: 0.5 s on the clock, t = 0.05.
    const float t = static_cast<float>(1 * 0.5 * 0.1);
    EXPECT_EQ(log.lastFrame, demoFrame(64, 48, t, true));
    // Guards the check above: if both modes drew the same picture here, a lost traceAll would go
    // unnoticed.
    EXPECT_NE(log.lastFrame, demoFrame(64, 48, t, false));
}

// With --stats the summary ends with the per-frame counts; every camera ray
// is a traced point.
TEST(FrameLoop, StatsAddThePerFrameCountsToTheSummary) {
    Options options = headless(3);
    options.stats = true;
    // One frame at a time, so that each render lies within its frame.
    options.threads = 1;
    testing::internal::CaptureStderr();
    const RunOutcome r = runDemoCapturing(options, kitSettingsFor(options));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.exitCode, 0);
    unsigned long traced = 0, interpolated = 0, camera = 0, shadow = 0, reflected = 0,
                  refracted = 0;
    const std::size_t bracket = r.out.find(" [per frame: ");
    ASSERT_NE(bracket, std::string::npos) << r.out;
    // sscanf returns the number of values it stored, so 6 means that every count was found with
    // the words before it in place.
    ASSERT_EQ(std::sscanf(r.out.c_str() + bracket,
                          " [per frame: %lu traced, %lu interpolated; rays: %lu camera, %lu "
                          "shadow, %lu reflected, %lu refracted]",
                          &traced, &interpolated, &camera, &shadow, &reflected, &refracted),
              6)
        << r.out;
    // Then the render step's own times, which are part of each frame's.
    double renderMedian = 0, renderMin = 0, renderMax = 0;
    const std::size_t render = r.out.find(" [render median ");
    ASSERT_NE(render, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + render, " [render median %lf ms, min %lf, max %lf]",
                          &renderMedian, &renderMin, &renderMax),
              3)
        << r.out;
    double frameMax = 0;
    // The first ", max " in the line belongs to the whole frames, whose times are printed ahead of
    // the render bracket. A summary with the two swapped would make this read the wrong figure.
    const std::size_t frameTimes = r.out.find(", max ");
    ASSERT_NE(frameTimes, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + frameTimes, ", max %lf", &frameMax), 1);
    EXPECT_LE(renderMin, renderMedian);
    EXPECT_LE(renderMedian, renderMax);
    EXPECT_LE(renderMax, frameMax + 0.1) << r.out;
    // Last, the vector target the walks used: by default the widest there is.
    EXPECT_NE(r.out.find(" [simd " + std::string(simdTargetName(widestSimdTarget())) + "]"),
              std::string::npos)
        << r.out;
    // One camera ray for each traced point; interpolated points cost none.
    EXPECT_EQ(camera, traced);
    EXPECT_GT(interpolated, 0u);
    EXPECT_GT(shadow, 0u);
    // A 64 x 48 picture is traced on a 17 x 13 grid at least.
    EXPECT_GE(traced, 17u * 13u);
    // The samples lie on pixel corners, so 64 x 48 pixels have at most 65 x 49 = 3185 points. The
    // coarse grid with a point every 4 pixels has 64 / 4 + 1 = 17 by 48 / 4 + 1 = 13, or 221.
    EXPECT_LE(traced + interpolated, 65u * 49u);
}

// With more than one thread each frame is shown while the next is drawn:
// the same frames, as many, with the same counts, and none drawn beyond the
// limit.
TEST(FrameLoop, FramesShownWhileTheNextIsDrawnAreTheSameFrames) {
    // One frame has no next one to draw meanwhile, and two and three are the shortest runs that
    // overlap; these are where a frame too many or too few would show.
    for (std::int64_t frames : {1, 2, 3, 6}) {
        // Runs once with the given number of threads and returns what must not depend on it: the
        // last frame, the number of presents, the counts, and the words before " in ", such as "3
        // frames". The timings are left out because they differ from run to run.
        auto run = [frames](std::uint32_t threads) {
            Options options = headless(frames, 0.7);
            options.stats = true;
            options.threads = threads;
            ptc::KitSettings kit = kitSettingsFor(options);
            ptc::PresentationLog log;
            kit.presentationLog = &log;
            const RunOutcome r = runDemoCapturing(options, kit);
            EXPECT_EQ(r.exitCode, 0);
            const std::size_t counts = r.out.find(" [per frame: ");
            // Searched from the counts onwards, so it is the end of that bracket and not of
            // another.
            const std::size_t end = r.out.find(']', counts);
            EXPECT_NE(counts, std::string::npos) << r.out;
            return std::tuple{log.lastFrame, log.presents, r.out.substr(counts, end - counts),
                              r.out.substr(0, r.out.find(" in "))};
        };
        EXPECT_EQ(run(1), run(3)) << frames << " frames";
    }
}

// A forced target reaches the renderer, which names it, and the picture is
// the one every other target draws.
TEST(FrameLoop, AForcedSimdTargetIsUsedAndDrawsTheSamePicture) {
    Options options = headless(2);
    options.stats = true;
    // SSE2 belongs to every x86-64 processor, so this target can be forced wherever the test runs
    // there.
    options.simd = SimdTarget::Sse2;
    ptc::KitSettings kit = kitSettingsFor(options);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    testing::internal::CaptureStderr();
    const RunOutcome r = runDemoCapturing(options, kit);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find(" [simd sse2]"), std::string::npos) << r.out;
    // The reference renderer is given no target of its own, so on a machine with wider vectors
    // this compares two targets pixel for pixel.
    EXPECT_EQ(log.lastFrame, demoFrame(64, 48, static_cast<float>(1 * 0.5 * 0.1), false));
}

TEST(FrameLoop, ThePlainDemoPrintsNothing) {
    // No frame limit, no statistics and not headless: the end of the run has to come from the kit.
    // Without a limit no summary may appear.
    Options options;
    const RunOutcome r = runDemoCapturing(options, offscreenKit(3));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(FrameLoop, FrameLimitEndsAWindowRunToo) {
    // SDL's dummy driver opens a window without any display. It has to be chosen before runDemo()
    // opens the window, and it is taken back afterwards so that later tests in this process do not
    // inherit it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Options options;
    options.frames = 3;
    ptc::KitSettings kit = kitSettingsFor(options);
    // Without this check a change in kitSettingsFor() could quietly turn the test into another
    // headless run.
    ASSERT_EQ(kit.backend, ptc::Backend::Window);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    const RunOutcome r = runDemoCapturing(options, kit);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("3 frames in ", 0), 0u) << r.out;
    EXPECT_EQ(log.presents, 4u);
}

TEST(FrameLoop, ScreenshotHoldsTheLastPresentedFrame) {
    Options options = headless(3);
    options.screenshot = std::filesystem::path(testing::TempDir()) / "frame-loop-shot.png";
    ptc::KitSettings kit = kitSettingsFor(options);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    ASSERT_EQ(runDemoCapturing(options, kit).exitCode, 0);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint32_t> shot = readPng(*options.screenshot, width, height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    // The frame shown again by the close equals the last update, so the file can be compared with
    // the log after the run has ended.
    EXPECT_EQ(shot, log.lastFrame);
    std::filesystem::remove(*options.screenshot);
}

TEST(FrameLoop, AFixedClockRepeatsARunExactly) {
    // Returns the fourth frame of a run, which lies 3 * 0.25 = 0.75 s after the start time.
    auto lastFrame = [](double startTime) {
        Options options = headless(4, 0.25);
        options.startTime = startTime;
        ptc::KitSettings kit = kitSettingsFor(options);
        ptc::PresentationLog log;
        kit.presentationLog = &log;
        runDemoCapturing(options, kit);
        return log.lastFrame;
    };
    EXPECT_EQ(lastFrame(3.0), lastFrame(3.0));
    // Two equal runs alone would also pass if the start time were ignored; this shows that it
    // moves the animation.
    EXPECT_NE(lastFrame(3.0), lastFrame(0.0));
}

TEST(FrameLoop, AWindowThatCannotOpenEndsWithExitCodeOne) {
    // With all three variables gone, SDL finds neither an X11 nor a Wayland display and is not
    // told to use a dummy one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    testing::internal::CaptureStderr();
    const RunOutcome r = runDemoCapturing(Options{}, ptc::KitSettings{});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 1);
    // The message is looked for in the process's stderr, captured above, and not in the stream
    // passed to runDemo().
    EXPECT_NE(err.find("kestonia: "), std::string::npos) << err;
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
}

TEST(FrameLoop, AScreenshotThatCannotBeWrittenEndsWithExitCodeOne) {
    Options options = headless(1);
    // The options are filled in directly, past parseCommandLine(), which would refuse a path in a
    // missing folder before the run. This way the failure arises when the file is written.
    options.screenshot = std::filesystem::path(testing::TempDir()) / "no-such-folder" / "x.png";
    const RunOutcome r = runDemoCapturing(options, kitSettingsFor(options));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("screenshot"), std::string::npos) << r.err;
    // The run itself happened, so its measurement is still reported.
    EXPECT_EQ(r.out.rfind("1 frame in ", 0), 0u) << r.out;
}

// The third frame of a 640 x 480 run with the given images, at a fixed rate of 10 frames per
// second. Two calls differ only in their folder, so any difference between the frames comes from
// the images found there.
std::vector<std::uint32_t> headlessFrame(const std::filesystem::path& dataDir) {
    Options options = headless(3, 0.1);
    options.width = 640;
    options.height = 480;
    options.dataDir = dataDir;
    ptc::KitSettings kit = kitSettingsFor(options);
    ptc::PresentationLog log;
    kit.presentationLog = &log;
    testing::internal::CaptureStderr();  // the notes about missing images
    runDemoCapturing(options, kit);
    testing::internal::GetCapturedStderr();
    return log.lastFrame;
}

// Counts differences in the rectangle from (x0, y0) up to but not including (x1, y1). The row
// length of 640 is built in, so both frames must be of headlessFrame()'s size; the test asserts
// that before it calls this.
std::size_t differingPixels(const std::vector<std::uint32_t>& a,
                            const std::vector<std::uint32_t>& b, std::uint32_t x0, std::uint32_t y0,
                            std::uint32_t x1, std::uint32_t y1) {
    std::size_t count = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            count += a[y * 640 + x] != b[y * 640 + x] ? 1 : 0;
        }
    }
    return count;
}

TEST(FrameLoop, TheFrameShowsTheRateTopLeftAndTheLogoBottomRight) {
    const std::filesystem::path data = KESTONIA_TEST_DATA_DIR;
    // The images are products of the build. Checking for them first gives a message naming the
    // target to build instead of a puzzling pixel count.
    ASSERT_TRUE(std::filesystem::exists(data / "terminal2_10x18.tga") &&
                std::filesystem::exists(data / "Kestonia.tga"))
        << "the generated images are missing from " << data
        << " (build the kestonia_images target)";
    // The same scene images, but no font and no logo.
    const std::filesystem::path texturesOnly =
        std::filesystem::path(testing::TempDir()) / "app-textures-only";
    std::filesystem::create_directories(texturesOnly);
    // The names the scene loads for its surfaces. Copying them, overwriting any left by an earlier
    // run, keeps the two scenes alike, so that only the font and the logo are missing.
    for (const char* name : {"texbric3.tga", "bumbric2.tga", "texwood.tga", "texgreen.tga",
                             "texmarble.tga", "bumwater.tga"}) {
        std::filesystem::copy_file(data / name, texturesOnly / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::vector<std::uint32_t> withOverlays = headlessFrame(data);
    const std::vector<std::uint32_t> without = headlessFrame(texturesOnly);
    ASSERT_EQ(withOverlays.size(), 640u * 480u);
    ASSERT_EQ(without.size(), 640u * 480u);
    // "Hz 10" in 10 x 18 glyphs, and the logo of at most 256 x 64 in the corner.
    EXPECT_GT(differingPixels(withOverlays, without, 0, 0, 60, 18), 50u);
    // The rectangle covers x from 384 to 639 and y from 416 to 479, the bottom right corner.
    EXPECT_GT(differingPixels(withOverlays, without, 640 - 256, 480 - 64, 640, 480), 200u);
    // Between them the picture is untouched.
    EXPECT_EQ(differingPixels(withOverlays, without, 0, 100, 640, 380), 0u);
}

}  // namespace
