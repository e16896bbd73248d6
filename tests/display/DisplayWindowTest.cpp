/*
 * Checks the life of a DisplayWindow on an offscreen kit. open makes the console and surface and
 * leaves the surface locked, with pixels pointing at memory to draw in; update presents the frame,
 * locks again and tells whether a key is pending; close presents the last frame and releases
 * everything. A PresentationLog given to the kit counts these events and keeps the last frame. It
 * is declared before the window because the window's destructor may still present and close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/DisplayWindow.h"
#include "kit/DynamicError.h"
#include "kit/PresentationLog.h"
#include "tests/OffscreenKit.h"

namespace {

// Needs an open window whose surface is locked; otherwise pixels is null.
void fill(DisplayWindow& window, std::uint32_t value) {
    std::fill_n(window.pixels, window.width * window.height, value);
}

std::vector<std::uint32_t> frameOf(std::uint32_t width, std::uint32_t height, std::uint32_t value) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, value);
}

TEST(DisplayWindow, ConstructedClosedWithClearedFields) {
    DisplayWindow window(offscreenKit(1000));
    EXPECT_FALSE(window.isOpen);
    EXPECT_EQ(window.width, 0u);
    EXPECT_EQ(window.height, 0u);
    EXPECT_EQ(window.pixels, nullptr);
    EXPECT_EQ(window.console, nullptr);
    EXPECT_EQ(window.surface, nullptr);
    EXPECT_EQ(window.format, nullptr);
    // The clock exists before any open, so the time can be read on a closed window.
    EXPECT_NE(window.clock, nullptr);
    EXPECT_FALSE(window.showFrameRate);
}

TEST(DisplayWindow, OpenUsesTheGivenSizeOnlyWhenBothAreNonZero) {
    struct Case {
        std::int32_t width, height;
        std::uint32_t expectedWidth, expectedHeight;
    };
    // One zero discards both numbers: 320 by 0 becomes 640 by 480, not 320 by 480.
    for (const Case& c : {Case{0, 0, 640, 480}, Case{0, 200, 640, 480}, Case{320, 0, 640, 480},
                          Case{321, 200, 321, 200}}) {
        DisplayWindow window(offscreenKit(1000));
        EXPECT_TRUE(window.open("Kestonia I", c.width, c.height));
        EXPECT_TRUE(window.isOpen);
        EXPECT_EQ(window.width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(window.height, c.expectedHeight) << c.width << "x" << c.height;
        ASSERT_NE(window.pixels, nullptr);
        // open leaves the surface locked, so the first frame can be drawn without a call to
        // update.
        EXPECT_TRUE(window.surface->locked());
        // The whole surface is writable through pixels, at index y * width + x.
        window.pixels[window.width * window.height - 1] = 1u;
    }
}

TEST(DisplayWindow, OpeningAnOpenWindowClosesItFirstAndPresents) {
    ptc::PresentationLog log;
    DisplayWindow window(offscreenKit(1000, &log));
    window.open("Kestonia I", 8, 8);
    fill(window, 0x00ff00u);
    // Both consoles write to the same log. The one present and one close belong to the first
    // window, whose green frame is shown before it goes; the new one has presented nothing yet.
    window.open("Kestonia I", 12, 4);
    EXPECT_EQ(log.closes, 1u);
    EXPECT_EQ(log.presents, 1u);
    EXPECT_EQ(log.lastFrame, frameOf(8, 8, 0x00ff00u));
    EXPECT_EQ(window.width, 12u);
    EXPECT_EQ(window.height, 4u);
    EXPECT_NE(window.pixels, nullptr);
}

TEST(DisplayWindow, UpdatePresentsTheFrameAndLocksAgain) {
    for (const bool showFrameRate : {false, true}) {
        ptc::PresentationLog log;
        DisplayWindow window(offscreenKit(1000, &log));
        window.open("Kestonia I", 8, 4);
        window.showFrameRate = showFrameRate;
        fill(window, 0x102030u);
        EXPECT_FALSE(window.update());
        EXPECT_EQ(log.presents, 1u);
        // Without a font there is no text: the frame is shown as drawn.
        EXPECT_EQ(log.lastFrame, frameOf(8, 4, 0x102030u));
        ASSERT_NE(window.pixels, nullptr);
        EXPECT_TRUE(window.surface->locked());
        // The surface keeps its pixels across the present.
        EXPECT_EQ(window.pixels[0], 0x102030u);
    }
}

TEST(DisplayWindow, UpdateReportsThePendingKey) {
    // With 2 the first update finds no key and the second does. Tests that pass 1000 keep the key
    // out of their way.
    DisplayWindow window(offscreenKit(2));
    window.open("Kestonia I", 8, 4);
    EXPECT_FALSE(window.update());
    EXPECT_TRUE(window.update());
}

TEST(DisplayWindow, UpdateWhileUnlockedPresentsNothingButLocksAndReportsTheKey) {
    ptc::PresentationLog log;
    // With 0 the key is pending at once, before a frame has been presented.
    DisplayWindow window(offscreenKit(0, &log));
    window.open("Kestonia I", 8, 4);
    window.showFrameRate = true;
    window.surface->unlock();
    // The pointer goes with the lock, since it may be used just while the surface is locked.
    // update must then skip the present but still restore both.
    window.pixels = nullptr;
    EXPECT_TRUE(window.update());
    EXPECT_EQ(log.presents, 0u);
    EXPECT_NE(window.pixels, nullptr);
    EXPECT_TRUE(window.surface->locked());
}

TEST(DisplayWindow, ClosePresentsTheLastFrameOnceAndReleasesTheKit) {
    ptc::PresentationLog log;
    DisplayWindow window(offscreenKit(1000, &log));
    window.open("Kestonia I", 4, 4);
    fill(window, 0xabcdefu);
    window.close();
    EXPECT_EQ(log.presents, 1u);
    EXPECT_EQ(log.closes, 1u);
    EXPECT_EQ(log.lastFrame, frameOf(4, 4, 0xabcdefu));
    EXPECT_FALSE(window.isOpen);
    EXPECT_EQ(window.pixels, nullptr);
    EXPECT_EQ(window.console, nullptr);
    EXPECT_EQ(window.surface, nullptr);
    EXPECT_EQ(window.format, nullptr);
    // A closed window ends any frame loop instead of touching released objects.
    EXPECT_TRUE(window.update());
}

TEST(DisplayWindow, DestructorClosesExactlyOnce) {
    ptc::PresentationLog log;
    {
        // The inner scope runs the destructor before the log is read.
        DisplayWindow window(offscreenKit(1000, &log));
        window.open("Kestonia I", 4, 4);
        fill(window, 7u);
        window.update();
    }
    EXPECT_EQ(log.opens, 1u);
    EXPECT_EQ(log.closes, 1u);
    EXPECT_EQ(log.presents, 2u);  // the update, and the close that shows the last frame
    EXPECT_EQ(log.lastFrame, frameOf(4, 4, 7u));
}

TEST(DisplayWindow, DestructorOfAClosedWindowDoesNotCloseAgain) {
    ptc::PresentationLog log;
    {
        DisplayWindow window(offscreenKit(1000, &log));
        window.open("Kestonia I", 4, 4);
        // The window is already closed when the scope ends, so the destructor must add neither a
        // present nor a close.
        window.close();
    }
    EXPECT_EQ(log.closes, 1u);
    EXPECT_EQ(log.presents, 1u);
}

// A console that fails while a frame is presented (here: closed behind the
// window's back) makes the kit throw; the window must neither unlock the
// surface twice nor throw from its destructor.
TEST(DisplayWindow, AFailedPresentationIsReportedOnceAndNeverRetried) {
    {
        DisplayWindow window(offscreenKit(1000));
        window.open("Kestonia I", 4, 4);
        // The window is not told, so it still counts as open, and the failure appears at its next
        // presentation.
        window.console->close();
        EXPECT_THROW(window.update(), ptc::DynamicError);
        // The null pointer shows that no frame is waiting, which is why the destructor does not
        // try the present again.
        EXPECT_EQ(window.pixels, nullptr);
        // Started after the failed update, so that it holds just what the destructor prints.
        testing::internal::CaptureStderr();
    }  // the destructor has nothing left to present
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    {
        // No update comes first here, so a frame is still waiting when the destructor runs. An
        // exception leaving a destructor would normally end the program, so the failure is
        // expected on stderr instead.
        DisplayWindow window(offscreenKit(1000));
        window.open("Kestonia I", 4, 4);
        window.console->close();
    }  // the destructor's last presentation fails
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match at the start alone, so this checks the prefix; the newline
    // count below checks that there is one message.
    EXPECT_EQ(err.rfind("kestonia: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // An explicit close passes the failure on, and the window is closed all the same.
    DisplayWindow window(offscreenKit(1000));
    window.open("Kestonia I", 4, 4);
    window.console->close();
    // Unlike the destructor, close throws, but the fields are cleared first, so nothing is left to
    // release when this window is destroyed.
    EXPECT_THROW(window.close(), ptc::DynamicError);
    EXPECT_FALSE(window.isOpen);
    EXPECT_EQ(window.console, nullptr);
    EXPECT_EQ(window.surface, nullptr);
}

TEST(DisplayWindow, OpenRestartsTheClock) {
    ptc::KitSettings kit = offscreenKit(1000);
    // The clock starts at 5.0 and moves on by 0.5 with each reading. After the two early readings
    // the next would be 6.0, so 5.0 after open proves the restart; the second open proves it
    // again.
    kit.fixedClock = ptc::FixedClockSettings{5.0, 0.5};
    DisplayWindow window(kit);
    window.time();
    window.time();
    window.open("Kestonia I", 4, 4);
    EXPECT_DOUBLE_EQ(window.time(), 5.0);
    EXPECT_DOUBLE_EQ(window.time(), 5.5);
    window.open("Kestonia I", 4, 4);
    EXPECT_DOUBLE_EQ(window.time(), 5.0);
}

TEST(DisplayWindow, FailedOpenReportsTheKitErrorAndStaysClosed) {
    ptc::KitSettings kit = offscreenKit(1000);
    DisplayWindow window(kit);
    testing::internal::CaptureStderr();
    // Beyond what the kit accepts for a console.
    EXPECT_FALSE(window.open("Kestonia I", 100000, 4));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("kestonia: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(window.isOpen);
    EXPECT_EQ(window.pixels, nullptr);
    EXPECT_EQ(window.console, nullptr);
    EXPECT_EQ(window.width, 0u);
}

}  // namespace
