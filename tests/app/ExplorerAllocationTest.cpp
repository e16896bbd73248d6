#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/DataSearch.h"
#include "app/DemoScene.h"
#include "app/ExplorerRun.h"
#include "app/FrameLoop.h"
#include "app/FrameViews.h"
#include "display/DisplayWindow.h"
#include "render/frame/Renderer.h"
#include "tests/AllocationCounting.h"
#include "tests/OffscreenKit.h"

namespace {

const std::filesystem::path data = KESTONIA_TEST_DATA_DIR;

// Keys going down and up, drags and mode keys on every frame: reading them,
// the explorer's flight and the views' drawing allocate nothing once the
// view has been set up.
TEST(Allocation, InputAndViewsAllocateNothingPerFrame) {
    for (RenderView view : {RenderView::Picture, RenderView::Samples, RenderView::Difference}) {
        ptc::KitSettings kit = offscreenKit(1'000'000);
        for (std::uint64_t frame = 0; frame < 60; ++frame) {
            kit.script.push_back({frame, ptc::Event::keyDown(frame % 2 ? "w" : "left")});
            kit.script.push_back({frame, ptc::Event::motion(3, -2, true)});
            kit.script.push_back({frame, ptc::Event::keyDown("h")});
            kit.script.push_back({frame, ptc::Event::keyDown("space")});
            kit.script.push_back({frame, ptc::Event::keyUp(frame % 2 ? "left" : "w")});
        }
        Options options;
        options.explore = true;
        options.view = view;
        options.timeStep = 0.02;
        kit.fixedClock = ptc::FixedClockSettings{0.0, 0.02};
        DisplayWindow window(kit);
        ASSERT_TRUE(window.open("t", 96, 72));
        window.loadFont((data / "terminal2_10x18.tga").string());
        Renderer renderer(window.width, window.height, window.gamma);
        DemoScene::configure(renderer);
        DemoScene scene(DataSearch({data}));
        FrameViews views(renderer, window, true);
        ExplorerRun explorer(options, window, renderer);
        std::ostringstream out;
        std::ostringstream err;
        long before = 0;
        for (int frame = 0; frame < 40; ++frame) {
            // The first frames set up what the view keeps.
            if (frame == 3) before = countedAllocations;
            explorer.beginFrame(window.clock->time(), scene);
            views.render(explorer.view(), scene.root(), scene.lightList());
            views.draw(explorer.view(), 2);
            explorer.drawOverlays();
            // What update() does, without the frame-rate text of the plain window.
            window.surface->unlock();
            window.surface->copy(*window.console);
            window.console->update();
            window.pixels = window.surface->lock();
            explorer.endFrame(out, err);
        }
        // The count works: setting up allocated.
        EXPECT_GT(before, 0);
        EXPECT_EQ(countedAllocations - before, 0) << renderViewName(view);
    }
}

// The whole run of the plain demo, frames drawn two at a time or one at a
// time, with --stats measuring: a run of 400 frames allocates exactly as
// much as one of 40, so its frames allocate nothing.
TEST(Allocation, ThePlainDemosFramesAllocateNothing) {
    for (std::uint32_t threads : {1u, 3u}) {
        // A first run, as the process's first, sets up what later ones reuse.
        long allocations[3] = {};
        const std::int64_t frameCounts[3] = {40, 40, 400};
        for (int run = 0; run < 3; ++run) {
            Options options;
            options.headless = true;
            options.frames = frameCounts[run];
            options.threads = threads;
            options.stats = true;
            options.dataDir = data;
            options.width = 64;
            options.height = 48;
            options.timeStep = 0.02;
            std::ostringstream out;
            std::ostringstream err;
            const long before = countedAllocations;
            ASSERT_EQ(runDemo(options, kitSettingsFor(options), out, err), 0) << err.str();
            allocations[run] = countedAllocations - before;
        }
        EXPECT_GT(allocations[1], 0);
        EXPECT_EQ(allocations[2], allocations[1]) << threads << " threads";
    }
}

}  // namespace
