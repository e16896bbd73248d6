// Counts every allocation the C library is asked for, so that this program
// sees what the frame renderer and its thread runtime allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include "render/Renderer.h"
#include "tests/OffscreenWindow.h"
#include "tests/render/TestRoom.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {
std::atomic<long> allocations{0};
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
    ++allocations;
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    ++allocations;
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
    ++allocations;
    *pointer = __libc_memalign(alignment, size);
    return *pointer != nullptr ? 0 : 12;
}
}

namespace {

TEST(Allocation, FramesAfterTheFirstAllocateNothing) {
    for (std::uint32_t threads : {1u, 4u}) {
        for (bool traceAll : {false, true}) {
            OffscreenWindow screen(160, 120);
            Renderer renderer(screen.window);
            renderer.setMaxDepth(16);
            renderer.setThreadCount(threads);
            renderer.setTraceAll(traceAll);
            TestRoom room;
            room.place(renderer, 0.0f);
            renderer.render(*room.world, room.lights);
            for (float t : {0.5f, 1.0f, 1.5f}) {
                room.place(renderer, t);
                const long before = allocations;
                renderer.render(*room.world, room.lights);
                EXPECT_EQ(allocations - before, 0) << threads << " threads, t " << t;
            }
        }
    }
}

}  // namespace
