#include "render/frame/ThreadPool.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

#include "render/frame/CpuRelax.h"

namespace {

// How long a thread spins for the next event before it sleeps: longer than
// the gap between two frames' renders (the logo, the text and the
// presentation take about 1 ms at 1920 x 1080), since waking a sleeping
// thread costs more than that gap's share of a frame, and a much shorter
// spin leaves the threads asleep at every frame's start; short enough to give
// the core back soon when no frame follows.
constexpr auto spinTime = std::chrono::microseconds(2000);

// Spins until done() or until `limit` has passed; true when done.
template <class Done>
bool spinUntil(std::chrono::microseconds limit, Done&& done) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() - start > limit) return done();
    }
}

}  // namespace

ThreadPool::ThreadPool(std::uint32_t threads)
    // More threads than the machine has cores take turns on them: a spinning
    // thread would hold a core that another one needs, so they sleep at once.
    : spinLimit(threads > std::thread::hardware_concurrency() ? std::chrono::microseconds(0)
                                                              : spinTime) {
    const std::uint32_t own = threads > 1 ? threads - 1 : 0;
    workers.reserve(own);
    try {
        for (std::uint32_t i = 0; i < own; ++i)
            workers.emplace_back(&ThreadPool::workerLoop, this, i + 1);
    } catch (const std::system_error& error) {
        // The threads already started must end before the pool disappears.
        const std::size_t started = workers.size() + 1;
        stop();
        // The system's own words ("Resource temporarily unavailable") do not
        // say which setting asked too much; a browser, for one, offers only
        // the workers its page started.
        throw std::runtime_error("cannot start " + std::to_string(threads) +
                                 " threads to share the frames (only " + std::to_string(started) +
                                 " could be started: " + error.what() + "); try fewer --threads");
    } catch (...) {
        stop();
        throw;
    }
}

ThreadPool::~ThreadPool() { stop(); }

void ThreadPool::stop() {
    stopping.store(true, std::memory_order_relaxed);
    generation.store(jobsStarted + 1, std::memory_order_release);
    generation.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
}

void ThreadPool::startErased(void* job, Call call) {
    if (workers.empty()) return;
    // The slot's job before, two back, has been finished: every thread has left it.
    JobSlot& slot = jobs[++jobsStarted % 2];
    slot.object = job;
    slot.call = call;
    slot.unfinished.store(static_cast<std::uint32_t>(workers.size()), std::memory_order_relaxed);
    generation.store(jobsStarted, std::memory_order_release);
    generation.notify_all();
}

void ThreadPool::finish() {
    if (workers.empty()) return;
    std::atomic<std::uint32_t>& unfinished = jobs[++jobsFinished % 2].unfinished;
#if defined(__EMSCRIPTEN__)
    // The browser's page thread may not sleep: it spins through the frame's
    // last tasks, which the ranges split by cost keep short.
    while (unfinished.load(std::memory_order_acquire) != 0) cpuRelax();
    return;
#endif
    const auto allDone = [&unfinished] { return unfinished.load(std::memory_order_acquire) == 0; };
    if (spinUntil(spinLimit, allDone)) return;
    for (std::uint32_t left = unfinished.load(std::memory_order_acquire); left != 0;
         left = unfinished.load(std::memory_order_acquire)) {
        unfinished.wait(left, std::memory_order_acquire);
    }
}

void ThreadPool::workerLoop(std::uint32_t index) {
    std::uint32_t seen = 0;
    for (;;) {
        const auto moved = [this, seen] {
            return generation.load(std::memory_order_acquire) != seen;
        };
        if (!spinUntil(spinLimit, moved)) {
            generation.wait(seen, std::memory_order_acquire);
        }
        // A wake-up without a new generation: wait again.
        if (generation.load(std::memory_order_acquire) == seen) continue;
        // Every job in turn, also when the caller has started the next
        // before this thread was done with the one before.
        ++seen;
        // Written before the generation moved on for the last time, which
        // follows every job's finish.
        if (stopping.load(std::memory_order_relaxed)) return;
        JobSlot& slot = jobs[seen % 2];
        slot.call(slot.object, index);
        if (slot.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            slot.unfinished.notify_one();
        }
    }
}
