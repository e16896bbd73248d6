#include "render/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

TEST(ThreadPool, EveryIndexRunsOncePerJobAndTheCallerTakesIndexZero) {
    for (std::uint32_t threads : {1u, 2u, 5u, 16u}) {
        ThreadPool pool(threads);
        ASSERT_EQ(pool.size(), threads);
        std::vector<std::atomic<int>> runs(threads);
        std::vector<std::thread::id> ids(threads);
        auto job = [&](std::uint32_t i) {
            runs[i].fetch_add(1);
            ids[i] = std::this_thread::get_id();
        };
        for (int round = 1; round <= 200; ++round) {
            pool.run(job);
            // run returns only once every index is done.
            for (std::uint32_t i = 0; i < threads; ++i) ASSERT_EQ(runs[i].load(), round) << i;
        }
        EXPECT_EQ(ids[0], std::this_thread::get_id());
        EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), threads);
    }
}

// Started, the pool's threads run their indices while the caller does
// something else: here they wait for a word from the caller, which it can
// only give once start has returned. Index 0 is left to the caller, and
// finish waits for the rest.
TEST(ThreadPool, StartedJobsRunWhileTheCallerWorksAndFinishWaitsForThem) {
    for (std::uint32_t threads : {1u, 3u, 8u}) {
        ThreadPool pool(threads);
        std::vector<std::atomic<int>> runs(threads);
        std::atomic<int> round{0};
        std::atomic<int> waitedInVain{0};
        auto job = [&](std::uint32_t i) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (round.load() != runs[i].load() + 1) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    waitedInVain.fetch_add(1);
                    break;
                }
                std::this_thread::yield();
            }
            runs[i].fetch_add(1);
        };
        for (int r = 1; r <= 5; ++r) {
            pool.start(job);
            round.store(r);
            pool.finish();
            EXPECT_EQ(runs[0].load(), r - 1);
            for (std::uint32_t i = 1; i < threads; ++i) ASSERT_EQ(runs[i].load(), r) << i;
            job(0);
        }
        EXPECT_EQ(waitedInVain.load(), 0);
    }
}

TEST(ThreadPool, AJobSeesWhatTheCallerWroteAndTheCallerSeesWhatItWrote) {
    ThreadPool pool(4);
    std::vector<int> input(4), output(4);
    auto job = [&](std::uint32_t i) { output[i] = input[i] * 2; };
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 4; ++i) input[i] = round + i;
        pool.run(job);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(output[i], 2 * (round + i));
    }
}

// Long enough apart that the threads stop spinning and sleep: the next job
// must still wake every one of them, and the pool must still end cleanly.
TEST(ThreadPool, WakesSleepingThreadsAndEndsWhileTheySleep) {
    ThreadPool pool(3);
    std::atomic<int> count{0};
    auto job = [&](std::uint32_t) { count.fetch_add(1); };
    for (int round = 1; round <= 3; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pool.run(job);
        EXPECT_EQ(count.load(), 3 * round);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ThreadPool, EndsCleanlyWithoutEverRunningAJob) {
    for (int i = 0; i < 20; ++i) ThreadPool pool(8);
}
