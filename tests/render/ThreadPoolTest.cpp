#include "render/frame/ThreadPool.h"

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

// Two jobs under way at once: a thread done with its part of the first goes
// on to the second while another is still in the first (here index 1 of the
// first waits for index 2 of the second), and finish waits for the oldest.
TEST(ThreadPool, AThreadGoesOnToTheNextJobWhileAnotherIsStillInTheOneBefore) {
    ThreadPool pool(3);
    std::atomic<bool> secondReached{false};
    std::atomic<int> waitedInVain{0};
    std::vector<std::atomic<int>> firstRuns(3), secondRuns(3);
    auto first = [&](std::uint32_t i) {
        if (i == 1) {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!secondReached.load()) {
                if (std::chrono::steady_clock::now() > giveUp) {
                    waitedInVain.fetch_add(1);
                    break;
                }
                std::this_thread::yield();
            }
        }
        firstRuns[i].fetch_add(1);
    };
    auto second = [&](std::uint32_t i) {
        if (i == 2) secondReached.store(true);
        secondRuns[i].fetch_add(1);
    };
    pool.start(first);
    pool.start(second);
    first(0);
    pool.finish();
    for (std::uint32_t i = 0; i < 3; ++i) ASSERT_EQ(firstRuns[i].load(), 1) << i;
    second(0);
    pool.finish();
    for (std::uint32_t i = 0; i < 3; ++i) ASSERT_EQ(secondRuns[i].load(), 1) << i;
    EXPECT_EQ(waitedInVain.load(), 0);
}

// Jobs started two ahead for many rounds: every index of every job runs
// once, each thread taking the jobs in the order they were started, and
// plain runs still work after.
TEST(ThreadPool, JobsStartedTwoAheadEachRunOnceInTheirOrder) {
    for (std::uint32_t threads : {1u, 2u, 6u}) {
        ThreadPool pool(threads);
        constexpr int rounds = 300;
        std::vector<std::atomic<int>> runs(rounds);
        std::vector<int> lastJob(threads, -1);
        std::atomic<int> outOfOrder{0};
        struct Job {
            int number;
            std::vector<std::atomic<int>>* runs;
            std::vector<int>* lastJob;
            std::atomic<int>* outOfOrder;
            void operator()(std::uint32_t i) const {
                // Each index is one thread's alone, so its entry needs no lock.
                if ((*lastJob)[i] != number - 1) outOfOrder->fetch_add(1);
                (*lastJob)[i] = number;
                (*runs)[number].fetch_add(1);
            }
        };
        std::vector<Job> jobs;
        for (int r = 0; r < rounds; ++r) jobs.push_back({r, &runs, &lastJob, &outOfOrder});
        pool.start(jobs[0]);
        for (int r = 0; r < rounds; ++r) {
            if (r + 1 < rounds) pool.start(jobs[r + 1]);
            jobs[r](0);
            pool.finish();
            ASSERT_EQ(runs[r].load(), static_cast<int>(threads)) << r;
        }
        EXPECT_EQ(outOfOrder.load(), 0);
        std::atomic<int> count{0};
        auto job = [&](std::uint32_t) { count.fetch_add(1); };
        pool.run(job);
        EXPECT_EQ(count.load(), static_cast<int>(threads));
    }
}
