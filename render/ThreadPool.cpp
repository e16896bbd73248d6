#include "render/ThreadPool.h"

#include <chrono>

#include "render/CpuRelax.h"

namespace {

// How long a thread spins for the next event before it sleeps: longer than
// the gap between two frames' renders (the logo, the text, the presentation),
// short enough to give the core back soon when no frame follows.
constexpr auto spinTime = std::chrono::microseconds(300);

// Spins until done() or until spinTime has passed; true when done.
template <class Done>
bool spinUntil(Done&& done) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() - start > spinTime) return done();
    }
}

}  // namespace

ThreadPool::ThreadPool(std::uint32_t threads) {
    const std::uint32_t own = threads > 1 ? threads - 1 : 0;
    workers.reserve(own);
    try {
        for (std::uint32_t i = 0; i < own; ++i) workers.emplace_back(&ThreadPool::workerLoop, this, i + 1);
    } catch (...) {
        // The threads already started must end before the pool disappears.
        {
            const std::lock_guard<std::mutex> lock(sleepLock);
            stopping.store(true, std::memory_order_relaxed);
            generation.fetch_add(1, std::memory_order_release);
        }
        wake.notify_all();
        for (std::thread& worker : workers) worker.join();
        throw;
    }
}

ThreadPool::~ThreadPool() {
    {
        const std::lock_guard<std::mutex> lock(sleepLock);
        stopping.store(true, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
    }
    wake.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void ThreadPool::runErased(void* job, Call call) {
    if (workers.empty()) {
        call(job, 0);
        return;
    }
    jobObject = job;
    jobCall = call;
    unfinished.store(static_cast<std::uint32_t>(workers.size()), std::memory_order_relaxed);
    {
        // Under the lock, so that a thread about to sleep either sees the new
        // generation or is already waiting when the notification comes.
        const std::lock_guard<std::mutex> lock(sleepLock);
        generation.fetch_add(1, std::memory_order_release);
    }
    wake.notify_all();
    call(job, 0);
    const auto done = [this] { return unfinished.load(std::memory_order_acquire) == 0; };
    if (spinUntil(done)) return;
    std::unique_lock<std::mutex> lock(sleepLock);
    finished.wait(lock, done);
}

void ThreadPool::workerLoop(std::uint32_t index) {
    std::uint32_t seen = 0;
    for (;;) {
        const auto moved = [this, seen] {
            return generation.load(std::memory_order_acquire) != seen;
        };
        if (!spinUntil(moved)) {
            std::unique_lock<std::mutex> lock(sleepLock);
            wake.wait(lock, moved);
        }
        seen = generation.load(std::memory_order_acquire);
        // Written before the generation moved on for the last time.
        if (stopping.load(std::memory_order_relaxed)) return;
        jobCall(jobObject, index);
        if (unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The caller may be about to sleep: the lock orders the two.
            { const std::lock_guard<std::mutex> lock(sleepLock); }
            finished.notify_one();
        }
    }
}
