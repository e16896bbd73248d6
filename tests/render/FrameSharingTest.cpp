#include "render/frame/FrameSharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the tasks of one frame did, filled by every thread at once.
struct FrameRecord {
    explicit FrameRecord(std::uint32_t gridHeight)
        : rowTasks(gridHeight + 1), bandTasks(gridHeight + 1), rows(gridHeight + 1) {}
    std::vector<std::atomic<int>> rowTasks;
    std::vector<std::atomic<int>> bandTasks;
    // The row each grid row was traced into, for the band tasks to find.
    std::vector<std::atomic<SampleRecord*>> rows;
    std::atomic<int> bandsBeforeTheirRows{0};
    std::atomic<int> foreignRows{0};
};

// What a test does in each band task besides the checks, on the band's thread.
using BandHook = std::function<void(FrameSharing::ThreadState& state, std::uint32_t y)>;

// A frame's body that records its tasks in `record` (and the bands' order
// in `bandOrder`, under `orderLock`, when given).
auto bandsBody(FrameSharing& sharing, FrameRecord& record,
               std::vector<std::uint32_t>* bandOrder = nullptr, std::mutex* orderLock = nullptr,
               const std::vector<std::uint64_t>* bandCost = nullptr, const BandHook& hook = {}) {
    return [&sharing, &record, bandOrder, orderLock, bandCost,
            hook](FrameSharing::ThreadState& state) {
        sharing.shareBands(
            state,
            [&](std::uint32_t y, SampleRecord* row) {
                record.rows[y].store(row);
                record.rowTasks[y].fetch_add(1);
            },
            [&](std::uint32_t y, const FrameSharing::RunRows& rows) {
                // Both grid rows are finished before the band between them,
                // and the band sees them where they were traced.
                if (record.rowTasks[y].load() != 1 || record.rowTasks[y + 4].load() != 1) {
                    record.bandsBeforeTheirRows.fetch_add(1);
                }
                if (rows.row(y) != record.rows[y].load() ||
                    rows.row(y + 4) != record.rows[y + 4].load()) {
                    record.foreignRows.fetch_add(1);
                }
                record.bandTasks[y].fetch_add(1);
                if (bandCost != nullptr) state.counters.cameraRays += (*bandCost)[y / 4];
                if (bandOrder != nullptr) {
                    const std::lock_guard<std::mutex> lock(*orderLock);
                    bandOrder->push_back(y / 4);
                }
                if (hook) hook(state, y);
            });
    };
}

void runBands(FrameSharing& sharing, FrameRecord& record, bool resplit,
              std::vector<std::uint32_t>* bandOrder = nullptr,
              const std::vector<std::uint64_t>* bandCost = nullptr, const BandHook& hook = {}) {
    std::mutex orderLock;
    auto body = bandsBody(sharing, record, bandOrder, &orderLock, bandCost, hook);
    sharing.runFrame(body, resplit);
}

// Every grid row and band of `record` once, each band after its two rows.
void expectEveryTaskOnce(const FrameRecord& record, std::uint32_t gridHeight,
                         const std::string& what) {
    for (std::uint32_t y = 0; y <= gridHeight; ++y) {
        const bool gridRow = y % 4 == 0;
        const bool band = y % 4 == 0 && y + 4 <= gridHeight;
        EXPECT_EQ(record.rowTasks[y].load(), gridRow ? 1 : 0) << what << ", row " << y;
        EXPECT_EQ(record.bandTasks[y].load(), band ? 1 : 0) << what << ", band " << y;
    }
    EXPECT_EQ(record.bandsBeforeTheirRows.load(), 0) << what;
    EXPECT_EQ(record.foreignRows.load(), 0) << what;
}

// Every grid row and every band exactly once per frame, in an order that
// respects what each band needs, for odd grids and any number of threads.
TEST(FrameSharing, EveryRowAndBandOnceAndEachBandAfterItsTwoRows) {
    for (std::uint32_t gridHeight : {4u, 5u, 8u, 9u, 13u, 20u, 21u, 84u, 193u}) {
        for (std::uint32_t threads : {1u, 3u, 8u}) {
            FrameSharing sharing(9, gridHeight, 8);
            sharing.setThreadCount(threads);
            ASSERT_EQ(sharing.threadCount(), threads);
            for (int frame = 0; frame < 3; ++frame) {
                FrameRecord record(gridHeight);
                runBands(sharing, record, true);
                expectEveryTaskOnce(
                    record, gridHeight,
                    std::to_string(gridHeight) + " rows, " + std::to_string(threads) + " threads");
            }
        }
    }
}

// Frames begun one ahead, as the plain demo draws them: each still gets
// every row and band once, from rows of its own, and its own counts, while
// the threads go on from one to the next.
TEST(FrameSharing, FramesBegunOneAheadEachGetEveryTaskOnce) {
    for (std::uint32_t gridHeight : {9u, 84u, 193u}) {
        for (std::uint32_t threads : {2u, 3u, 8u}) {
            FrameSharing sharing(9, gridHeight, 8);
            sharing.setThreadCount(threads);
            constexpr int frames = 12;
            std::vector<std::unique_ptr<FrameRecord>> records;
            // Frame f casts f + 1 camera rays a band, to tell the counts apart.
            std::vector<std::vector<std::uint64_t>> costs;
            std::vector<std::function<void(FrameSharing::ThreadState&)>> bodies;
            for (int f = 0; f < frames; ++f) {
                records.push_back(std::make_unique<FrameRecord>(gridHeight));
                costs.emplace_back(gridHeight / 4 + 1, static_cast<std::uint64_t>(f + 1));
            }
            for (int f = 0; f < frames; ++f) {
                bodies.emplace_back(bandsBody(sharing, *records[f], nullptr, nullptr, &costs[f]));
            }
            // The frames' times do not overlap: together no more than the whole.
            double frameSeconds = 0;
            const auto started = std::chrono::steady_clock::now();
            sharing.beginFrame(bodies[0]);
            for (int f = 0; f < frames; ++f) {
                if (f + 1 < frames) sharing.beginFrame(bodies[f + 1]);
                EXPECT_EQ(sharing.framesUnderWay(), f + 1 < frames ? 2u : 1u);
                sharing.endFrame(true);
                const std::string what = std::to_string(gridHeight) + " rows, " +
                                         std::to_string(threads) + " threads, frame " +
                                         std::to_string(f);
                expectEveryTaskOnce(*records[f], gridHeight, what);
                EXPECT_EQ(sharing.lastFrameCounters().cameraRays,
                          std::uint64_t{gridHeight / 4} * (f + 1))
                    << what;
                EXPECT_GE(sharing.lastFrameSeconds(), 0.0) << what;
                frameSeconds += sharing.lastFrameSeconds();
            }
            EXPECT_LE(
                frameSeconds,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            EXPECT_EQ(sharing.framesUnderWay(), 0u);
        }
    }
}

// Ranges of neighbouring runs whose costs are as near equal as the runs
// allow, each run counting at least 1.
TEST(FrameSharing, RunsAreSplitIntoRangesOfEqualCost) {
    struct Case {
        std::vector<std::uint64_t> costs;
        std::uint32_t parts;
        std::vector<std::uint32_t> starts;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 1, {0, 6}},
        {{0, 0, 0, 0, 0, 0}, 3, {0, 2, 4, 6}},
        {{0, 0, 0, 0, 0, 0, 0}, 2, {0, 4, 7}},
        // The costly run in the middle gets a range nearly to itself.
        {{1, 1, 1, 97, 1, 1, 1}, 3, {0, 3, 4, 7}},
        {{99, 1, 1, 1, 1, 1}, 2, {0, 1, 6}},
        {{1, 1, 1, 1, 1, 99}, 2, {0, 5, 6}},
        // More threads than runs: the ones between get none.
        {{5, 5}, 4, {0, 1, 1, 2, 2}},
        {{}, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> starts(c.parts + 1, 12345);
        FrameSharing::splitByCost(c.costs.data(), static_cast<std::uint32_t>(c.costs.size()),
                                  c.parts, starts.data());
        EXPECT_EQ(starts, c.starts) << c.costs.size() << " runs in " << c.parts;
    }
}

// One thread goes top to bottom, so that each run starts from the row it
// traced last, whatever the runs cost.
TEST(FrameSharing, OneThreadGoesTopToBottom) {
    const std::uint32_t gridHeight = 48;  // 12 bands, 6 runs of two
    FrameSharing sharing(5, gridHeight, 4);
    const std::vector<std::uint64_t> cost = {1, 1, 9, 9, 3, 3, 50, 0, 3, 3, 0, 0};
    const std::vector<std::uint32_t> inOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<std::uint32_t> order;
        FrameRecord record(gridHeight);
        runBands(sharing, record, true, &order, &cost);
        EXPECT_EQ(order, inOrder) << "frame " << frame;
    }
}

// A thread that is slow (or woke late) does not hold the frame up: the
// others take runs from the end of its range once theirs are done.
TEST(FrameSharing, ThreadsDoneWithTheirRangesTakeRunsFromASlowOne) {
    const std::uint32_t gridHeight = 96;  // 24 bands, 12 runs: 3 for each thread
    FrameSharing sharing(5, gridHeight, 4);
    sharing.setThreadCount(4);
    std::atomic<int> bandsOfThreadZero{0};
    FrameRecord record(gridHeight);
    auto body = [&](FrameSharing::ThreadState& state) {
        sharing.shareBands(
            state, [&](std::uint32_t y, SampleRecord*) { record.rowTasks[y].fetch_add(1); },
            [&](std::uint32_t y, const FrameSharing::RunRows&) {
                record.bandTasks[y].fetch_add(1);
                if (state.index == 0) {
                    bandsOfThreadZero.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                } else {
                    // Not before thread 0 has begun a band: on a busy machine
                    // the calling thread can start its share late, and the
                    // others would then take its whole range.
                    const auto start = std::chrono::steady_clock::now();
                    while (bandsOfThreadZero.load() == 0 &&
                           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
                        std::this_thread::yield();
                    }
                }
            });
    };
    sharing.runFrame(body, false);
    for (std::uint32_t y = 0; y + 4 <= gridHeight; y += 4) {
        EXPECT_EQ(record.bandTasks[y].load(), 1) << y;
        EXPECT_EQ(record.rowTasks[y].load(), 1) << y;
    }
    // Its own range was 6 bands; the others took at least the last run of it.
    EXPECT_LT(bandsOfThreadZero.load(), 6);
    EXPECT_GE(bandsOfThreadZero.load(), 1);
}

// Once no run is left to start, a thread takes the second band of a run
// whose owner is still in the first, and the owner, finding it taken, ends.
TEST(FrameSharing, TheSecondBandOfASlowRunIsTakenByAnother) {
    const std::uint32_t gridHeight = 16;  // 4 bands, 2 runs: one for each thread
    FrameSharing sharing(5, gridHeight, 4);
    sharing.setThreadCount(2);
    FrameRecord record(gridHeight);
    std::vector<std::atomic<int>> filledBy(gridHeight + 1);
    // Thread 1 ends its own run only once thread 0 is in its first band (so
    // past the middle row), which then keeps it a long while.
    std::atomic<bool> ownerInFirstBand{false};
    runBands(sharing, record, true, nullptr, nullptr,
             [&](FrameSharing::ThreadState& state, std::uint32_t y) {
                 filledBy[y].store(static_cast<int>(state.index));
                 ++state.counters.cameraRays;
                 if (state.index == 0 && y == 0) {
                     ownerInFirstBand.store(true);
                     std::this_thread::sleep_for(std::chrono::milliseconds(250));
                 }
                 if (state.index == 1 && y == 12) {
                     while (!ownerInFirstBand.load()) std::this_thread::yield();
                 }
             });
    for (std::uint32_t y = 0; y + 4 <= gridHeight; y += 4) {
        EXPECT_EQ(record.bandTasks[y].load(), 1) << y;
        EXPECT_EQ(record.rowTasks[y].load(), 1) << y;
    }
    EXPECT_EQ(filledBy[0].load(), 0);
    // Run 0's second band, below the middle row thread 0 traced.
    EXPECT_EQ(filledBy[4].load(), 1);
    EXPECT_EQ(record.foreignRows.load(), 0);
    EXPECT_EQ(sharing.lastFrameCounters().cameraRays, 4u);
}

// A thread whose second band another took goes on with a third run's second
// band, in rows of its own that leave the taken band's top row alone.
TEST(FrameSharing, AThreadThatLostItsSecondBandTakesAnother) {
    using namespace std::chrono_literals;
    const std::uint32_t gridHeight = 24;  // 6 bands, 3 runs: one for each thread
    FrameSharing sharing(5, gridHeight, 4);
    sharing.setThreadCount(3);
    std::vector<std::atomic<int>> bandTasks(gridHeight + 1);
    std::vector<std::atomic<int>> filledBy(gridHeight + 1);
    std::atomic<int> overwritten{0};
    std::atomic<bool> run1InFirstBand{false};
    // Each row carries its number while it is still to be read.
    const auto mark = [](SampleRecord* row, std::uint32_t y) { row[0].u = static_cast<float>(y); };
    const auto marked = [](const SampleRecord* row, std::uint32_t y) {
        return row[0].u == static_cast<float>(y);
    };
    auto body = [&](FrameSharing::ThreadState& state) {
        sharing.shareBands(
            state,
            [&](std::uint32_t y, SampleRecord* row) {
                mark(row, y);
                // Run 0's owner is slow to reach its middle row...
                if (y == 0) std::this_thread::sleep_for(100ms);
            },
            [&](std::uint32_t y, const FrameSharing::RunRows& rows) {
                filledBy[y].store(static_cast<int>(state.index));
                bandTasks[y].fetch_add(1);
                for (std::uint32_t k = 1; k < 4; ++k) mark(rows.row(y + k), y + k);
                // ... and slower still in its first band.
                if (y == 0) std::this_thread::sleep_for(500ms);
                // Run 2's owner takes run 1's second band while run 1's owner
                // is in its first one; that one then loses it, and run 0's
                // second band is offered by then.
                if (y == 8) {
                    run1InFirstBand.store(true);
                    std::this_thread::sleep_for(250ms);
                }
                if (y == 20) {
                    while (!run1InFirstBand.load()) std::this_thread::yield();
                }
                // Keeps run 2's owner away from run 0's second band.
                if (y == 12) std::this_thread::sleep_for(700ms);
                if (!marked(rows.row(y), y) || !marked(rows.row(y + 4), y + 4)) {
                    overwritten.fetch_add(1);
                }
            });
    };
    sharing.runFrame(body, false);
    for (std::uint32_t y = 0; y + 4 <= gridHeight; y += 4) EXPECT_EQ(bandTasks[y].load(), 1) << y;
    EXPECT_EQ(filledBy[12].load(), 2);
    EXPECT_EQ(filledBy[4].load(), 1);
    EXPECT_EQ(overwritten.load(), 0);
}

// A frame begun while the calling thread is away (showing the frame before):
// the others take its range too, and it takes what is left when it comes.
TEST(FrameSharing, ABegunFrameIsDrawnWhileTheCallerIsAway) {
    const std::uint32_t gridHeight = 96;  // 12 runs: 4 for each of 3 threads
    FrameSharing sharing(5, gridHeight, 4);
    sharing.setThreadCount(3);
    for (bool away : {true, false}) {
        FrameRecord record(gridHeight);
        std::atomic<int> bandsOfTheCaller{0};
        auto body = [&](FrameSharing::ThreadState& state) {
            sharing.shareBands(
                state, [&](std::uint32_t y, SampleRecord*) { record.rowTasks[y].fetch_add(1); },
                [&](std::uint32_t y, const FrameSharing::RunRows&) {
                    record.bandTasks[y].fetch_add(1);
                    if (state.index == 0) bandsOfTheCaller.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
        };
        sharing.beginFrame(body);
        if (away) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sharing.endFrame(false);
        for (std::uint32_t y = 0; y + 4 <= gridHeight; y += 4) {
            ASSERT_EQ(record.bandTasks[y].load(), 1) << y;
            ASSERT_EQ(record.rowTasks[y].load(), 1) << y;
        }
        // Away long enough for the others to draw everything.
        if (away) {
            EXPECT_EQ(bandsOfTheCaller.load(), 0);
        }
        EXPECT_GT(sharing.lastFrameSeconds(), 0.0);
    }
}

TEST(FrameSharing, SharedRowsAreEachTakenOnceAndTheCountsSummed) {
    for (std::uint32_t threads : {1u, 4u}) {
        FrameSharing sharing(16, 16, 16);
        sharing.setThreadCount(threads);
        std::vector<std::atomic<int>> taken(1000);
        auto body = [&](FrameSharing::ThreadState& state) {
            sharing.shareRows(state, 1000, [&](std::uint32_t y) {
                taken[y].fetch_add(1);
                ++state.counters.shadowRays;
            });
        };
        sharing.runFrame(body, false);
        for (std::uint32_t y = 0; y < 1000; ++y) ASSERT_EQ(taken[y].load(), 1) << y;
        EXPECT_EQ(sharing.lastFrameCounters().shadowRays, 1000u);
        // The next frame hands every row out again and counts afresh.
        sharing.runFrame(body, false);
        for (std::uint32_t y = 0; y < 1000; ++y) ASSERT_EQ(taken[y].load(), 2) << y;
        EXPECT_EQ(sharing.lastFrameCounters().shadowRays, 1000u);
    }
}

}  // namespace
