/*
 * Renders a small test room offscreen and checks the per-point class map, which tells how the
 * renderer obtained a sample, against the renderer's own ray counters and the tinted debug view. A
 * test turns class keeping on, renders, and only then reads the map, since rendering fills it. The
 * map is laid out by the sample grid, whose width is the row stride even when only the picture's
 * part is counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/SampleView.h"
#include "render/frame/Renderer.h"
#include "tests/OffscreenWindow.h"
#include "tests/render/TestRoom.h"

namespace {

// Passes the grid width twice, first as the row stride and then as the number of columns to count,
// so points outside the picture are included.
SampleClassCounts wholeGrid(const Renderer& renderer) {
    return countSampleClasses(renderer.sampleClasses(), renderer.sampleGridWidth(),
                              renderer.sampleGridWidth(), renderer.sampleGridHeight());
}

// Sizes whose grid is the picture (4k + 1), larger than it, and tiny ones.
TEST(SampleClasses, CountsEqualWhatTheRendererCountedAtEverySizeAndThreadCount) {
    struct Size {
        std::int32_t width, height;
    };
    for (const Size size : {Size{161, 121}, Size{160, 120}, Size{97, 62}, Size{3, 2}, Size{1, 1}}) {
        for (std::uint32_t threads : {1u, 3u}) {
            // Screen and renderer are built anew for each size and thread count, so no classes or
            // counters carry over between combinations.
            OffscreenWindow screen(size.width, size.height);
            Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
            TestRoom::configure(renderer);
            TestRoom room;
            room.place(renderer, 1.7f);
            renderer.setThreadCount(threads);
            renderer.setKeepSampleClasses(true);
            renderer.render(*room.world, room.lights, screen.window.pixels);
            const RayCounters& counted = renderer.lastFrameCounters();
            const SampleClassCounts classes = wholeGrid(renderer);
            // Streamed into the expectations below, so that a failure names the size and thread
            // count it happened at.
            const auto where = ::testing::Message()
                               << size.width << "x" << size.height << ", " << threads << " threads";
            EXPECT_EQ(classes.traced(), counted.tracedPoints) << where;
            EXPECT_EQ(classes.interpolated(), counted.interpolatedPoints) << where;
            // Grid points lie at columns 0, 4, 8 and so on, so a grid 161 wide has 160 / 4 + 1 =
            // 41 of them per row. The same formula gives 1 for a width of 1.
            const std::uint64_t gridColumns = (renderer.sampleGridWidth() - 1) / 4 + 1;
            const std::uint64_t gridRows = (renderer.sampleGridHeight() - 1) / 4 + 1;
            EXPECT_EQ(classes[SampleClass::Grid], gridColumns * gridRows) << where;
            // In adaptive mode traced points carry the class of the step that asked for them; the
            // plain Traced class appears in the trace-all test below.
            EXPECT_EQ(classes[SampleClass::Traced], 0u) << where;
            // A room with balls, edges and shadows needs both refinement steps.
            if (size.width > 8) {
                EXPECT_GT(classes[SampleClass::FirstStep], 0u) << where;
                EXPECT_GT(classes[SampleClass::SecondStep], 0u) << where;
                EXPECT_GT(classes.interpolated(), classes.traced()) << where;
            }
            // Every point of the picture was obtained one way or another.
            const SampleClassCounts picture =
                countSampleClasses(renderer.sampleClasses(), renderer.sampleGridWidth(),
                                   renderer.width, renderer.height);
            // Checked on the picture alone, because grid points beyond its edge may legitimately
            // stay None.
            EXPECT_EQ(picture[SampleClass::None], 0u) << where;
        }
    }
}

TEST(SampleClasses, TraceAllTracesEveryPixelAndSwitchingBackForgetsIt) {
    OffscreenWindow screen(97, 62);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    room.place(renderer, 0.4f);
    renderer.setKeepSampleClasses(true);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    const SampleClassCounts adaptive = wholeGrid(renderer);

    renderer.setTraceAll(true);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    SampleClassCounts all = wholeGrid(renderer);
    // The whole grid is counted, yet the total must be the picture's 6014 pixels, so points
    // outside the picture must not be marked Traced.
    EXPECT_EQ(all[SampleClass::Traced], 97u * 62u);
    EXPECT_EQ(all.traced(), renderer.lastFrameCounters().tracedPoints);
    EXPECT_EQ(all.interpolated(), 0u);

    renderer.setTraceAll(false);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    // Room and camera are unchanged, so a class left over from the trace-all frame would show up
    // as a difference here.
    EXPECT_EQ(wholeGrid(renderer).counts, adaptive.counts);
}

TEST(SampleClasses, KeepingThemChangesNeitherThePictureNorTheCounts) {
    OffscreenWindow screen(130, 77);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    room.place(renderer, 2.9f);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    // Copied out because the second render writes into the same pixel buffer.
    const std::vector<std::uint32_t> plain(screen.window.pixels, screen.window.pixels + 130 * 77);
    // Held by value: after the next render, lastFrameCounters() describes that newer frame.
    const RayCounters counted = renderer.lastFrameCounters();
    renderer.setKeepSampleClasses(true);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), screen.window.pixels));
    EXPECT_EQ(renderer.lastFrameCounters().tracedPoints, counted.tracedPoints);
    renderer.setKeepSampleClasses(false);
    // Switching off drops the map at once, without another render, so a pointer fetched earlier
    // must not be used afterwards.
    EXPECT_EQ(renderer.sampleClasses(), nullptr);
}

// The view tints each pixel by its own point's class: on a black picture the
// tints alone remain, and they count exactly as the classes of the picture do.
TEST(SampleView, EachPixelShowsItsOwnPointsClass) {
    OffscreenWindow screen(161, 121);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    room.place(renderer, 1.1f);
    renderer.setKeepSampleClasses(true);
    renderer.render(*room.world, room.lights, screen.window.pixels);
    std::uint32_t* pixels = screen.window.pixels;
    std::fill_n(pixels, 161 * 121, 0u);
    // The picture's size bounds the pixels, while the grid width steps through the classes; the
    // two widths may differ.
    tintBySampleClass(pixels, 161, 121, renderer.sampleClasses(), renderer.sampleGridWidth());
    SampleClassCounts shown;
    for (std::size_t i = 0; i < 161 * 121; ++i) {
        bool found = false;
        for (int k = 0; k < sampleClassCount; ++k) {
            const auto kind = static_cast<SampleClass>(k);
            // A tint over black leaves half of each channel. The mask removes the bit that the
            // shift pushes into the channel below: 0xff8001 shifts to 0x7fc000 and masks to
            // 0x7f4000. Telling classes apart this way needs their halved tints to be distinct.
            if (pixels[i] == ((sampleClassTint(kind) >> 1) & 0x7f7f7fu)) {
                ++shown.counts[static_cast<std::size_t>(k)];
                found = true;
                break;
            }
        }
        // An assertion rather than an expectation, so the test stops at the first unknown colour
        // instead of reporting up to 19481 pixels.
        ASSERT_TRUE(found) << "pixel " << i << " is " << std::hex << pixels[i];
    }
    // At this size the points the renderer computes are the picture's, so
    // the view shows every point it counted (the grid's last column and row
    // are never computed here).
    SampleClassCounts computed = wholeGrid(renderer);
    computed.counts[static_cast<std::size_t>(SampleClass::None)] = 0;
    EXPECT_EQ(shown[SampleClass::None], 0u);
    EXPECT_EQ(shown.counts, computed.counts);
    EXPECT_EQ(shown.traced(), renderer.lastFrameCounters().tracedPoints);
    EXPECT_EQ(shown.interpolated(), renderer.lastFrameCounters().interpolatedPoints);
    // Grid points sit on every fourth row and column.
    const SampleClass* classes = renderer.sampleClasses();
    EXPECT_EQ(classes[0], SampleClass::Grid);
    // Row 4, column 8: both multiples of 4, and the row is reached by the grid's stride.
    EXPECT_EQ(classes[4 * renderer.sampleGridWidth() + 8], SampleClass::Grid);
}

}  // namespace
