/*
 * Tests consoles through their public interface, first on the offscreen backend and then as real
 * SDL windows on the dummy video driver. Frames take the path from a surface's pixels through copy
 * into the console and update to the presented frame, which the tests read back. Input goes the
 * other way: events pushed into SDL's queue, or scripted ones, come out of key and pollEvent. The
 * remaining tests cover opens and backends that must be refused with a reason.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kit/Console.h"
#include "kit/DynamicError.h"
#include "kit/KeyNames.h"
#include "kit/PresentationLog.h"
#include "kit/Surface.h"
#include "tests/OffscreenKit.h"

namespace {

// Pixels are 0x00RRGGBB words; the last mask is zero because there is no alpha channel.
const ptc::Format rgb32(32, 0xff0000u, 0xff00u, 0xffu, 0u);

// Shows one frame of a single colour. Pixels are written between lock and unlock, copy hands them
// to the console, and only update presents and counts the frame.
void present(ptc::Surface& surface, ptc::Console& console, std::uint32_t value) {
    std::uint32_t* pixels = surface.lock();
    std::fill_n(pixels, surface.width() * surface.height(), value);
    surface.unlock();
    surface.copy(console);
    console.update();
}

// Lent threads as the renderer's are: every slice on a thread of its own.
class SliceThreads final : public ptc::CopyThreads {
public:
    void share(std::size_t count, Part part, void* context) override {
        // Counts calls, not threads, and is raised on the calling thread before any slice starts,
        // so it needs no lock.
        ++shares;
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < slices; ++t) {
            // Each slice ends where the next begins, so rounding neither skips nor repeats an
            // index. For 641 x 479 = 307039 pixels the first bounds are 0, 61407 and 122815, which
            // fall in the middle of lines.
            threads.emplace_back(part, context, count * t / slices, count * (t + 1) / slices);
        }
        // All slices must be finished before returning, because the caller goes on to use the
        // copied frame and the context belongs to it.
        for (std::thread& thread : threads) thread.join();
    }
    std::size_t slices = 5;
    int shares = 0;
};

// A large frame is copied in on the lent threads, every pixel once, also
// when its pixels do not fill whole lines; a small one is not worth sharing.
TEST(OffscreenConsole, CopiesLargeFramesInOnLentThreads) {
    // The sizes are 307039, 135971 and 4096 pixels; sharing has to begin somewhere between the
    // last two.
    for (const auto& [width, height, shared] :
         {std::tuple{641, 479, true}, {517, 263, true}, {64, 64, false}}) {
        auto console = ptc::createConsole(offscreenKit());
        console->open("t", width, height, rgb32);
        SliceThreads threads;
        console->lendCopyThreads(&threads);
        ptc::Surface surface(width, height, rgb32);
        std::uint32_t* pixels = surface.lock();
        const std::size_t count = std::size_t(width) * height;
        // The multiplier is odd, so modulo 2^32 each index gets its own value and a pixel copied
        // to the wrong place is noticed. The top byte is used too and has to survive the copy.
        const auto pixel = [](std::size_t i) {
            return static_cast<std::uint32_t>(i * 2654435761u);
        };
        for (std::size_t i = 0; i < count; ++i) pixels[i] = pixel(i);
        surface.unlock();
        surface.copy(*console);
        console->update();
        EXPECT_EQ(threads.shares, shared ? 1 : 0) << width << "x" << height;
        const std::uint32_t* shown = console->presentedFrame();
        ASSERT_NE(shown, nullptr);
        // Mismatches are counted so that a broken copy gives one failure instead of one for each
        // pixel.
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < count; ++i) wrong += shown[i] != pixel(i);
        EXPECT_EQ(wrong, 0u) << width << "x" << height;
        // Taken back: copied on the calling thread again.
        console->lendCopyThreads(nullptr);
        surface.copy(*console);
        EXPECT_EQ(threads.shares, shared ? 1 : 0);
    }
}

TEST(OffscreenConsole, UnsizedOpenGivesTheDefault640By480) {
    auto console = ptc::createConsole(offscreenKit());
    console->open("Kestonia I", rgb32, 0);
    EXPECT_EQ(console->width(), 640);
    EXPECT_EQ(console->height(), 480);
}

TEST(OffscreenConsole, SizedOpenUsesTheSize) {
    auto console = ptc::createConsole(offscreenKit());
    console->open("t", 321, 17, rgb32, 0);
    EXPECT_EQ(console->width(), 321);
    EXPECT_EQ(console->height(), 17);
}

TEST(OffscreenConsole, RejectsBadSizesAndUseWhileClosed) {
    auto console = ptc::createConsole(offscreenKit());
    EXPECT_THROW(console->open("t", 0, 10, rgb32), ptc::DynamicError);
    EXPECT_THROW(console->open("t", 10, -1, rgb32), ptc::DynamicError);
    // Each side is positive here, but the product of 2^40 pixels is too large for a 32-bit count.
    EXPECT_THROW(console->open("t", 1 << 20, 1 << 20, rgb32), ptc::DynamicError);
    // The three refused opens must leave the console closed, so these calls run on one that never
    // opened.
    EXPECT_THROW(console->update(), ptc::DynamicError);
    EXPECT_THROW(console->key(), ptc::DynamicError);
    EXPECT_THROW(console->width(), ptc::DynamicError);
}

TEST(OffscreenConsole, KeepsTheLastPresentedFrame) {
    auto console = ptc::createConsole(offscreenKit());
    console->open("t", 4, 4, rgb32);
    ptc::Surface surface(4, 4, rgb32);
    // Opening alone presents nothing; the pointer is null until the first update.
    EXPECT_EQ(console->presentedFrame(), nullptr);
    present(surface, *console, 0x112233u);
    present(surface, *console, 0x445566u);
    ASSERT_NE(console->presentedFrame(), nullptr);
    EXPECT_EQ(console->presentedFrame()[15], 0x445566u);
    EXPECT_EQ(console->presentCount(), 2u);
    // An update without a new copy shows the same frame again.
    console->update();
    EXPECT_EQ(console->presentedFrame()[0], 0x445566u);
    EXPECT_EQ(console->presentCount(), 3u);
}

TEST(OffscreenConsole, KeyIsPendingOnceTheConfiguredFramesArePresented) {
    for (const std::uint64_t keyAfter : {0u, 1u, 3u}) {
        auto console = ptc::createConsole(offscreenKit(keyAfter));
        console->open("t", 4, 4, rgb32);
        ptc::Surface surface(4, 4, rgb32);
        std::uint64_t presented = 0;
        // The limit of 10 ends the loop if the key never comes. With a setting of 0 the key is
        // pending before any frame is shown.
        while (!console->key() && presented < 10) {
            present(surface, *console, 0u);
            ++presented;
        }
        EXPECT_EQ(presented, keyAfter);
    }
}

TEST(OffscreenConsole, RecordsIntoThePresentationLogBeyondItsLifetime) {
    // The settings hold only a pointer to the log, so it is declared outside the console's scope
    // and must outlive the console. Its frame can still be compared once the console is gone.
    ptc::PresentationLog log;
    {
        auto console = ptc::createConsole(offscreenKit(1, &log));
        console->open("t", 2, 2, rgb32);
        ptc::Surface surface(2, 2, rgb32);
        present(surface, *console, 0xabcdefu);
    }
    EXPECT_EQ(log.opens, 1u);
    EXPECT_EQ(log.closes, 1u);  // the destructor closed the open console
    EXPECT_EQ(log.presents, 1u);
    EXPECT_EQ(log.lastWidth, 2);
    EXPECT_EQ(log.lastFrame, std::vector<std::uint32_t>(4, 0xabcdefu));
}

// A key press as SDL's event queue would get it from the desktop.
bool pushSpaceKey() {
    // The queue belongs to SDL as a whole, not to one console, and takes events only once SDL's
    // event system runs, so a window has to be open before this is called.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    return SDL_PushEvent(&key) == 1;
}

// The window backend on SDL's dummy video driver: a real SDL window without a screen.
class DummyVideoWindow : public ::testing::Test {
protected:
    // SDL reads the variable when its video system starts, so it must be set before a console
    // opens. It is removed afterwards so that the test without a display does not find a usable
    // driver.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(DummyVideoWindow, OpensPresentsAndReportsNoKeyUntilOne) {
    auto console = ptc::createConsole({});
    console->open("Kestonia I", rgb32);
    EXPECT_EQ(console->width(), 640);
    ptc::Surface surface(640, 480, rgb32);
    present(surface, *console, 0x808080u);
    EXPECT_FALSE(console->key());
    ASSERT_TRUE(pushSpaceKey());
    EXPECT_TRUE(console->key());
    EXPECT_TRUE(console->key());  // stays pending: nothing reads it away
    console->close();
}

// The full-screen path scales the frame through a renderer instead of the
// window's own surface; it must open, present and answer keys the same way.
TEST_F(DummyVideoWindow, FullScreenOpensPresentsAndReportsKeys) {
    ptc::KitSettings settings;
    settings.fullscreen = true;
    auto console = ptc::createConsole(settings);
    console->open("Kestonia I", 64, 48, rgb32);
    EXPECT_EQ(console->width(), 64);
    EXPECT_EQ(console->height(), 48);
    ptc::Surface surface(64, 48, rgb32);
    present(surface, *console, 0x336699u);
    present(surface, *console, 0x996633u);
    // Two frames of different colours were shown, so the last pixel, index 3071, proves that the
    // second replaced the first.
    EXPECT_EQ(console->presentedFrame()[64 * 48 - 1], 0x996633u);
    EXPECT_FALSE(console->key());
    ASSERT_TRUE(pushSpaceKey());
    EXPECT_TRUE(console->key());
    console->close();
    EXPECT_FALSE(console->isOpen());
}

TEST_F(DummyVideoWindow, ClosingTheWindowCountsAsAKeyPress) {
    for (const bool quitEvent : {true, false}) {
        // A pending key is not read away by key(), so each kind of closing needs a new console
        // that starts with none.
        auto console = ptc::createConsole({});
        console->open("Kestonia I", 64, 48, rgb32);
        EXPECT_FALSE(console->key());
        SDL_Event event{};
        if (quitEvent) {
            event.type = SDL_QUIT;
        } else {
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        EXPECT_TRUE(console->key()) << (quitEvent ? "quit" : "window close");
    }
}

TEST(WindowConsole, WithoutADisplayOpenFailsWithTheReason) {
    // With a display or the dummy driver available the open could succeed. Nothing sets these
    // variables back, so tests that run later in the same process go without them too.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    auto console = ptc::createConsole({});
    try {
        console->open("Kestonia I", rgb32);
        FAIL() << "open succeeded without a display";
    } catch (const ptc::DynamicError& error) {
        EXPECT_NE(std::string(error.what()).find("no display"), std::string::npos) << error.what();
    }
    // A failed open must not leave the console half open.
    EXPECT_FALSE(console->isOpen());
}

TEST(CanvasBackend, IsRefusedClearlyOutsideTheBrowser) {
    ptc::KitSettings settings;
    settings.backend = ptc::Backend::Canvas;
    try {
        // The refusal comes when the console is created, before any open, unlike the missing
        // display above.
        ptc::createConsole(settings);
        FAIL() << "a canvas console was created in a native build";
    } catch (const ptc::DynamicError& error) {
        EXPECT_NE(std::string(error.what()).find("canvas"), std::string::npos);
    }
}

}  // namespace

namespace {

// Pushes a press or release as a keyboard would send it. A nonzero repeat marks the automatic
// repetition of a held key.
bool pushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

TEST_F(DummyVideoWindow, KeysAndMouseArriveAsEventsWithTheKitsNames) {
    ptc::KitSettings settings;
    // This press is due at 0, before any frame is presented, so it is already waiting at the first
    // poll.
    settings.script = {{0, ptc::Event::keyDown("r")}};
    auto console = ptc::createConsole(settings);
    console->open("Kestonia I", 64, 48, rgb32);
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, SDLK_w));
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, SDLK_w, 1));  // a held key's repeat: no event
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, SDLK_RSHIFT));
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, SDLK_LEFT));
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, SDLK_SPACE));
    ASSERT_TRUE(pushKey(SDL_KEYDOWN, SDLK_LEFTBRACKET));
    ASSERT_TRUE(pushKey(SDL_KEYUP, SDLK_w));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 5;
    motion.motion.yrel = -3;
    // The motion event carries the buttons held during the move; this mask is what sets
    // leftButton.
    motion.motion.state = SDL_BUTTON_LMASK;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);

    std::vector<std::string> seen;
    ptc::Event event;
    // Reads until nothing is left, so an extra event, such as one for the repeated w, would show
    // up in the list.
    while (console->pollEvent(event)) {
        switch (event.type) {
        case ptc::EventType::KeyDown:
            seen.push_back("down " + std::string(event.key.view()));
            break;
        case ptc::EventType::KeyUp: seen.push_back("up " + std::string(event.key.view())); break;
        case ptc::EventType::MouseMotion:
            seen.push_back("move " + std::to_string(event.dx) + " " + std::to_string(event.dy) +
                           (event.leftButton ? " left" : ""));
            break;
        case ptc::EventType::Close: seen.push_back("close"); break;
        }
    }
    // The script comes first, then the user's own events in their order.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"down r", "down w", "down shift", "down left", "down space",
                                        "down [", "up w", "move 5 -3 left", "close"}));
    // The plain query still sees the presses and the close.
    EXPECT_TRUE(console->key());
    console->close();
}

// Every key a script can name arrives from a real window under that name, so
// a scripted flight and a flown one are read alike.
TEST_F(DummyVideoWindow, EveryKnownKeyArrivesUnderItsKitName) {
    auto console = ptc::createConsole({});
    console->open("Kestonia I", 16, 16, rgb32);
    // Collects letters, digits, punctuation and the named keys from the kit's own lists, so a key
    // added to those lists is tested without a change here.
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (char c : ptc::punctuationKeys) names.emplace_back(1, c);
    for (std::string_view name : ptc::namedKeys) names.emplace_back(name);
    for (const std::string& name : names) {
        ASSERT_TRUE(ptc::isKnownKeyName(name)) << name;
        // SDL names the modifiers by side, so these three need a translation. The other names work
        // as they are, because SDL looks names up without regard to case.
        const char* sdlName = name == "shift"  ? "Left Shift"
                              : name == "ctrl" ? "Right Ctrl"
                              : name == "alt"  ? "Left Alt"
                                               : name.c_str();
        const SDL_Keycode key = SDL_GetKeyFromName(sdlName);
        ASSERT_NE(key, SDLK_UNKNOWN) << name;
        ASSERT_TRUE(pushKey(SDL_KEYDOWN, key));
        ptc::Event event;
        ASSERT_TRUE(console->pollEvent(event)) << name;
        EXPECT_EQ(event.key, std::string_view(name)) << "SDL's " << SDL_GetKeyName(key);
        // One press must give exactly one event; a leftover would be taken for the next key and
        // shift every later comparison.
        EXPECT_FALSE(console->pollEvent(event)) << name;
    }
    console->close();
}
