/*
 * Tests the event queue, the short key names and the way a console hands out a script of events.
 * The queue tests feed the two ways in: push, which stores an event as it is, and post, which
 * joins neighbouring motions and chooses what gives way when the ring is full. They then pop until
 * the queue is empty and compare order, contents and the dropped count. The console tests go
 * through pollEvent instead, with a presented frame as the clock that releases later script
 * entries.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

#include "kit/Console.h"
#include "kit/Event.h"
#include "kit/Surface.h"
#include "tests/OffscreenKit.h"

namespace {

// One format serves the surfaces and the consoles here. The first mask covers bits 16 to 23, the
// next bits 8 to 15, the third bits 0 to 7, and the last is empty.
const ptc::Format rgb32(32, 0xff0000u, 0xff00u, 0xffu, 0u);

// Polls until the console has nothing more for the current frame, so a second call without a
// presented frame between would find nothing new. Whatever is not a key-up is labelled "down", so
// use it only with scripts of key events.
std::vector<std::string> drain(ptc::Console& console) {
    std::vector<std::string> names;
    ptc::Event event;
    while (console.pollEvent(event)) {
        names.push_back(std::string(event.type == ptc::EventType::KeyUp ? "up " : "down ") +
                        std::string(event.key.view()));
    }
    return names;
}

// Moves the console on by one frame, which is what makes the script's next entries due. Nothing is
// drawn between lock and unlock, as the tests look only at events.
void presentFrame(ptc::Surface& surface, ptc::Console& console) {
    surface.lock();
    surface.unlock();
    surface.copy(console);
    console.update();
}

TEST(KeyName, KeepsShortNamesAndCutsLongOnes) {
    EXPECT_EQ(ptc::KeyName("space"), "space");
    EXPECT_TRUE(ptc::KeyName().empty());
    // The name given has 30 characters, so this holds only while the capacity is no greater than
    // that.
    EXPECT_EQ(ptc::KeyName("a-name-far-longer-than-any-key").view().size(), ptc::KeyName::capacity);
}

TEST(EventQueue, FirstInFirstOutAcrossTheRingsEnd) {
    ptc::EventQueue queue;
    ptc::Event event;
    // Round the ring more than once, so the wrap is exercised.
    for (int round = 0; round < 3; ++round) {
        // Uses push because post would join these motions into one. At most 200 are waiting at a
        // time, so the dropped count stays 0 only if the capacity is at least 200, while the 600
        // of all rounds carry the positions past the end.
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
    // The queue is full here, yet the close gets in and the size does not change, so a waiting
    // key-down must have given way to it.
    queue.push(ptc::Event::close());
    EXPECT_EQ(queue.size(), ptc::EventQueue::capacity);
    ptc::Event event;
    ptc::Event last;
    while (queue.pop(event)) last = event;
    EXPECT_EQ(last.type, ptc::EventType::Close);
}

// A fast mouse during a slow frame: the motions join, and the key-up that
// follows them still arrives, so the key is not left held.
TEST(EventQueue, MotionsJoinSoAKeyUpAfterThemArrives) {
    ptc::EventQueue queue;
    queue.post(ptc::Event::keyDown("w"));
    // The steps alternate between 3 and -1, so the joined sum is 150 * 3 - 150 * 1 = 300 across
    // and 300 * 2 = 600 down. A join that kept only the latest motion would miss both totals.
    for (int i = 0; i < 300; ++i) queue.post(ptc::Event::motion(i % 2 == 0 ? 3 : -1, 2, false));
    queue.post(ptc::Event::keyUp("w"));
    EXPECT_EQ(queue.dropped(), 0u);
    ptc::Event event;
    ASSERT_TRUE(queue.pop(event));
    EXPECT_EQ(event.type, ptc::EventType::KeyDown);
    long dx = 0;
    long dy = 0;
    // The loop accepts one joined motion or several, since only the sums matter. The pop that ends
    // it has already taken the key-up out, so the checks below read that event without popping
    // again.
    while (queue.pop(event) && event.type == ptc::EventType::MouseMotion) {
        dx += event.dx;
        dy += event.dy;
    }
    EXPECT_EQ(dx, 300);
    EXPECT_EQ(dy, 600);
    EXPECT_EQ(event.type, ptc::EventType::KeyUp);
    EXPECT_EQ(event.key, "w");
    EXPECT_FALSE(queue.pop(event));
}

TEST(EventQueue, MotionsJoinOnlyBesideAMotionOfTheSameButtons) {
    ptc::EventQueue queue;
    // The steps are powers of two, so a wrong join shows in the sum: 1 and 2 give the expected 3,
    // while 4 stays alone because its button state differs.
    queue.post(ptc::Event::motion(1, 1, false));
    queue.post(ptc::Event::motion(2, 2, false));
    queue.post(ptc::Event::motion(4, 4, true));  // the button went down
    queue.post(ptc::Event::keyDown("shift"));
    queue.post(ptc::Event::motion(8, 8, true));          // not across the key
    queue.post(ptc::Event::motion(INT32_MAX, 0, true));  // would overflow
    queue.push(ptc::Event::motion(16, 16, true));        // pushed as it is
    const struct {
        ptc::EventType type;
        int dx;
        bool left;
    } expected[] = {
        {ptc::EventType::MouseMotion, 3, false},
        {ptc::EventType::MouseMotion, 4, true},
        {ptc::EventType::KeyDown, 0, false},
        {ptc::EventType::MouseMotion, 8, true},
        {ptc::EventType::MouseMotion, INT32_MAX, true},
        {ptc::EventType::MouseMotion, 16, true},
    };
    ptc::Event event;
    // Popping in step with the table checks order and count together; the last pop must then fail,
    // or an event was left unjoined.
    for (const auto& e : expected) {
        ASSERT_TRUE(queue.pop(event));
        EXPECT_EQ(event.type, e.type);
        EXPECT_EQ(event.dx, e.dx);
        EXPECT_EQ(event.leftButton, e.left);
    }
    EXPECT_FALSE(queue.pop(event));
}

TEST(EventQueue, AFullQueueOfKeyDownsStillTakesAKeyUpAndAClose) {
    ptc::EventQueue queue;
    for (std::size_t i = 0; i < ptc::EventQueue::capacity + 5; ++i) {
        queue.post(ptc::Event::keyDown(std::to_string(i % 10)));
    }
    // Five key-downs were already refused. The key-up and the close each displace the newest
    // key-down still waiting, which makes 7 dropped and leaves capacity - 2 key-downs ahead of
    // them. The close must not displace the key-up.
    queue.post(ptc::Event::keyUp("w"));
    queue.post(ptc::Event::close());
    EXPECT_EQ(queue.size(), ptc::EventQueue::capacity);
    EXPECT_EQ(queue.dropped(), 7u);
    std::vector<ptc::Event> events;
    ptc::Event event;
    while (queue.pop(event)) events.push_back(event);
    ASSERT_EQ(events.size(), ptc::EventQueue::capacity);
    // The oldest key-downs are kept in order; the newest gave way.
    for (std::size_t i = 0; i + 2 < events.size(); ++i) {
        EXPECT_EQ(events[i].type, ptc::EventType::KeyDown);
        EXPECT_EQ(events[i].key, std::to_string(i % 10)) << i;
    }
    EXPECT_EQ(events[events.size() - 2].type, ptc::EventType::KeyUp);
    EXPECT_EQ(events[events.size() - 2].key, "w");
    EXPECT_EQ(events.back().type, ptc::EventType::Close);
}

// Motions give way first, whatever arrives; a motion arriving at a full
// queue joins the newest or is the one dropped.
TEST(EventQueue, AFullQueueLosesMotionsBeforeKeys) {
    ptc::EventQueue queue;
    for (std::size_t i = 0; i < ptc::EventQueue::capacity; ++i) {
        // Alternating buttons, so that none join.
        queue.post(i % 2 == 0 ? ptc::Event::keyDown("a")
                              : ptc::Event::motion(static_cast<int>(i), 0, i % 4 == 1));
    }
    // The newest entry is a motion without the button, which needs a capacity divisible by four.
    // This one has the button down, so it cannot join and is dropped; the next one matches and
    // joins, costing nothing.
    queue.post(ptc::Event::motion(-1, 0, true));  // dropped
    queue.post(ptc::Event::motion(1, 0, false));  // joins the newest
    EXPECT_EQ(queue.dropped(), 1u);
    // Three key-downs and a key-up each push out the newest motion left, so the count goes from 1
    // to 5. The motions lost began as capacity - 1, - 3, - 5 and - 7, which leaves capacity - 9 as
    // the last.
    for (int i = 0; i < 3; ++i) queue.post(ptc::Event::keyDown("d"));
    queue.post(ptc::Event::keyUp("a"));
    EXPECT_EQ(queue.size(), ptc::EventQueue::capacity);
    EXPECT_EQ(queue.dropped(), 5u);
    std::vector<ptc::Event> events;
    ptc::Event event;
    while (queue.pop(event)) events.push_back(event);
    std::size_t keyDowns = 0;
    int lastMotion = 0;
    for (std::size_t i = 0; i < events.size() - 4; ++i) {
        if (events[i].type == ptc::EventType::KeyDown) ++keyDowns;
        if (events[i].type == ptc::EventType::MouseMotion) lastMotion = events[i].dx;
    }
    EXPECT_EQ(keyDowns, ptc::EventQueue::capacity / 2);
    // The newest four motions made the room.
    EXPECT_EQ(lastMotion, static_cast<int>(ptc::EventQueue::capacity) - 9);
    for (std::size_t i = events.size() - 4; i < events.size() - 1; ++i) {
        EXPECT_EQ(events[i].key, "d");
    }
    EXPECT_EQ(events.back().type, ptc::EventType::KeyUp);
}

TEST(ConsoleEvents, AScriptIsDeliveredFrameByFrame) {
    ptc::KitSettings kit = offscreenKit(1000);
    // The number in each entry is the count of frames presented since opening. Frame 2 has no
    // entry, so the poll after the second present must come back empty, and the two events of
    // frame 3 arrive together in script order.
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
        // All entries belong to frame 0 and have the same button state, so they would join if they
        // were posted. The reader must still get each one singly.
        kit.script.push_back({0, ptc::Event::motion(static_cast<int>(i), 0, true)});
    }
    auto console = ptc::createConsole(kit);
    console->open("t", 4, 4, rgb32);
    ptc::Event event;
    std::size_t seen = 0;
    while (console->pollEvent(event)) {
        // The running count doubles as the expected step, so a lost, joined or reordered event
        // stops the test at once.
        ASSERT_EQ(event.dx, static_cast<int>(seen));
        ++seen;
    }
    EXPECT_EQ(seen, count);
}

}  // namespace
