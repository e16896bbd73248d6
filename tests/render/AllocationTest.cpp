// What the frame renderer and its thread pool allocate, counted at the C
// library.
#include <gtest/gtest.h>

#include "render/frame/Renderer.h"
#include "tests/AllocationCounting.h"
#include "tests/OffscreenWindow.h"
#include "tests/render/TestRoom.h"

namespace {

TEST(Allocation, FramesAfterTheFirstAllocateNothing) {
    for (std::uint32_t threads : {1u, 4u}) {
        for (bool traceAll : {false, true}) {
            // Window, renderer and room are new for every combination, so no buffers carry over
            // from a run with other threads or another tracing mode.
            OffscreenWindow screen(160, 120);
            Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
            renderer.setMaxDepth(16);
            renderer.setThreadCount(threads);
            renderer.setTraceAll(traceAll);
            TestRoom room;
            room.place(renderer, 0.0f);
            // The first frame may allocate what later ones reuse, so it is left out of the count.
            renderer.render(*room.world, room.lights, screen.window.pixels);
            for (float t : {0.5f, 1.0f, 1.5f}) {
                room.place(renderer, t);
                // Read after the room is placed, so that only allocations made during render are
                // counted.
                const long before = countedAllocations;
                renderer.render(*room.world, room.lights, screen.window.pixels);
                EXPECT_EQ(countedAllocations - before, 0) << threads << " threads, t " << t;
            }
        }
    }
}

}  // namespace
