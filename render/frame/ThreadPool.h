#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// A fixed set of threads that sleep between jobs and run each job together
// with the caller: job(0) on the calling thread, job(1) to job(n - 1) on the
// pool's own. Made for a job per frame: starting one allocates nothing, and
// a thread that finished a job a moment ago spins briefly before it sleeps,
// so that the next frame's wake-up is quick. Two jobs may be under way at
// once: each thread takes the jobs in the order they were started, and goes
// on to the next as soon as its own part of the one before is done, so that
// a frame's first threads to finish need not wait for its last.
class ThreadPool {
public:
    // `threads` counts the caller: a pool of 1 starts no thread of its own.
    explicit ThreadPool(std::uint32_t threads = 1);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::uint32_t size() const { return static_cast<std::uint32_t>(workers.size()) + 1; }

    // Runs job(i) once for every i below size(), and returns when all have
    // returned. `job` must not throw, only one thread may call run at a time,
    // and no started job may be unfinished.
    template <class Job>
    void run(Job& job) {
        start(job);
        job(0);
        finish();
    }

    // The same in two halves, so that the caller can do other work while the
    // pool's threads run job(1) to job(size() - 1): start returns at once,
    // and finish returns when they have all returned from the oldest job
    // not yet finished. The caller runs job(0) itself if it wants it run;
    // `job` must live until its finish returns, and at most two jobs may be
    // started and not finished.
    template <class Job>
    void start(Job& job) {
        startErased(&job, [](void* f, std::uint32_t i) { (*static_cast<Job*>(f))(i); });
    }
    void finish();

private:
    using Call = void (*)(void*, std::uint32_t);

    void startErased(void* job, Call call);
    void workerLoop(std::uint32_t index);
    // Ends and joins every thread.
    void stop();

    // How long a thread spins for the next job, or for the others to finish
    // one, before it sleeps.
    std::chrono::microseconds spinLimit;
    std::vector<std::thread> workers;
    // A job and the pool's threads still in it. Generation g's job is in
    // slot g % 2, written before the generation moves on to g, and not
    // again until every thread has left it. On cache lines of its own, as
    // every thread of the job counts itself out in it.
    struct alignas(64) JobSlot {
        void* object = nullptr;
        Call call = nullptr;
        std::atomic<std::uint32_t> unfinished{0};
    };
    JobSlot jobs[2];
    // Moved on by each start (and by shutdown); the threads spin on it for a
    // moment, then sleep in its wait. On a cache line of its own, as every
    // thread polls it.
    alignas(64) std::atomic<std::uint32_t> generation{0};
    // The caller's: the jobs started and finished so far.
    std::uint32_t jobsStarted = 0;
    std::uint32_t jobsFinished = 0;
    std::atomic<bool> stopping{false};
};
