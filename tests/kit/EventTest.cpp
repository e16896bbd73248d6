#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Console.h"
#include "kit/Event.h"
#include "kit/Surface.h"
#include "tests/OffscreenKit.h"

namespace {

const ptc::Format rgb32(32, 0xff0000u, 0xff00u, 0xffu, 0u);

std::vector<std::string> drain(ptc::Console& console) {
    std::vector<std::string> names;
    ptc::Event event;
    while (console.pollEvent(event)) {
        names.push_back(std::string(event.type == ptc::EventType::KeyUp ? "up " : "down ") +
                        std::string(event.key.view()));
    }
    return names;
}

void presentFrame(ptc::Surface& surface, ptc::Console& console) {
    surface.lock();
    surface.unlock();
    surface.copy(console);
    console.update();
}

TEST(KeyName, KeepsShortNamesAndCutsLongOnes) {
    EXPECT_EQ(ptc::KeyName("space"), "space");
    EXPECT_TRUE(ptc::KeyName().empty());
    EXPECT_EQ(ptc::KeyName("a-name-far-longer-than-any-key").view().size(),
              ptc::KeyName::capacity);
}

TEST(EventQueue, FirstInFirstOutAcrossTheRingsEnd) {
    ptc::EventQueue queue;
    ptc::Event event;
    // Round the ring more than once, so the wrap is exercised.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) queue.push(ptc::Event::motion(i, round, false));
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(queue.pop(event));
            EXPECT_EQ(event.dx, i);
            EXPECT_EQ(event.dy, round);
        }
        EXPECT_FALSE(queue.pop(event));
    }
    EXPECT_EQ(queue.dropped(), 0u);
}

TEST(EventQueue, AFullQueueDropsTheNewestButAlwaysTakesAClose) {
    ptc::EventQueue queue;
    for (std::size_t i = 0; i < ptc::EventQueue::capacity + 5; ++i) {
        queue.push(ptc::Event::keyDown("w"));
    }
    EXPECT_EQ(queue.size(), ptc::EventQueue::capacity);
    EXPECT_EQ(queue.dropped(), 5u);
    queue.push(ptc::Event::close());
    EXPECT_EQ(queue.size(), ptc::EventQueue::capacity);
    ptc::Event event;
    ptc::Event last;
    while (queue.pop(event)) last = event;
    EXPECT_EQ(last.type, ptc::EventType::Close);
}

TEST(ConsoleEvents, AScriptIsDeliveredFrameByFrame) {
    ptc::KitSettings kit = offscreenKit(1000);
    kit.script = {{0, ptc::Event::keyDown("w")},
                  {1, ptc::Event::keyUp("w")},
                  {3, ptc::Event::keyDown("space")},
                  {3, ptc::Event::keyUp("space")}};
    auto console = ptc::createConsole(kit);
    console->open("t", 8, 8, rgb32);
    ptc::Surface surface(8, 8, rgb32);
    EXPECT_EQ(drain(*console), (std::vector<std::string>{"down w"}));
    presentFrame(surface, *console);
    EXPECT_EQ(drain(*console), (std::vector<std::string>{"up w"}));
    presentFrame(surface, *console);
    EXPECT_TRUE(drain(*console).empty());
    presentFrame(surface, *console);
    EXPECT_EQ(drain(*console), (std::vector<std::string>{"down space", "up space"}));
    // The plain key query keeps its meaning: the script does not touch it.
    EXPECT_FALSE(console->key());
    // Opening again starts the script again.
    console->open("t", 8, 8, rgb32);
    EXPECT_EQ(drain(*console), (std::vector<std::string>{"down w"}));
}

TEST(ConsoleEvents, AFrameOfMoreEventsThanTheQueueHoldsLosesNone) {
    ptc::KitSettings kit = offscreenKit(1000);
    const std::size_t count = ptc::EventQueue::capacity * 3 + 7;
    for (std::size_t i = 0; i < count; ++i) {
        kit.script.push_back({0, ptc::Event::motion(static_cast<int>(i), 0, true)});
    }
    auto console = ptc::createConsole(kit);
    console->open("t", 4, 4, rgb32);
    ptc::Event event;
    std::size_t seen = 0;
    while (console->pollEvent(event)) {
        ASSERT_EQ(event.dx, static_cast<int>(seen));
        ++seen;
    }
    EXPECT_EQ(seen, count);
}

}  // namespace
