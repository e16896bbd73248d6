/*
 * Feeds Explorer key, motion and close events and checks the camera, scene clock and modes it
 * reports back. Events only change what is held or switched, and advance() turns held keys into
 * motion and moves the clock, so the tests interleave handle() and advance() in the order a frame
 * loop would. They start from the settings of lookingAlongX(), some with one field changed, which
 * makes the expected numbers short sums. The walls come from DemoScene, so the limits follow the
 * room's real size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/DemoScene.h"
#include "app/Explorer.h"

namespace {

// Serves both as the frame time given to advance() and as Settings::stepSeconds, so a running
// frame and a press of "." add the same amount to the scene clock.
constexpr double step = 0.02;

Explorer::Settings lookingAlongX() {
    Explorer::Settings settings;
    settings.position = {0, 0, 100, 1};
    settings.direction = {1, 0, 0, 0};
    settings.clockStart = 5.0;
    settings.stepSeconds = step;
    settings.exposure = 3.0f;
    return settings;
}

// Both events arrive with no advance() between them, so a movement key is already up again when
// the next frame looks. The quick-tap check below depends on that.
void press(Explorer& explorer, const char* key) {
    explorer.handle(ptc::Event::keyDown(key));
    explorer.handle(ptc::Event::keyUp(key));
}

TEST(Explorer, StartsWhereAndHowItWasToldAndKeepsTheDirectionsUnitLength) {
    Explorer::Settings settings = lookingAlongX();
    // Deliberately not of unit length: it is about 28.28 long. Its yaw is atan2(-20, 0), or -90
    // degrees, its pitch 45 degrees, and its normalised y is -20 / 28.28, about -0.7071.
    settings.direction = {0, -20, 20, 0};
    const Explorer explorer(settings);
    EXPECT_FLOAT_EQ(explorer.position().z, 100.0f);
    EXPECT_NEAR(explorer.yaw(), -M_PI / 2, 1e-12);
    EXPECT_NEAR(explorer.pitch(), M_PI / 4, 1e-12);
    const Vector4 d = explorer.direction();
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-6);
    EXPECT_NEAR(d.y, -std::sqrt(0.5), 1e-6);
    EXPECT_DOUBLE_EQ(explorer.sceneSeconds(), 5.0);
    EXPECT_FLOAT_EQ(explorer.exposure(), 3.0f);
}

TEST(Explorer, EachMovementKeyMovesBySpeedTimesTheTimeHeld) {
    struct Case {
        const char* key;
        double dx, dy, dz;
    };
    // Ten frames of 0.02 s make 0.2 s, so d is a fifth of the distance covered in one second.
    const double d = Explorer::moveSpeed * 10 * step;  // ten frames held
    // Looking along +x with up +z, the picture's right is -y.
    const Case cases[] = {
        {"w", d, 0, 0},  {"up", d, 0, 0}, {"s", -d, 0, 0}, {"down", -d, 0, 0},
        {"d", 0, -d, 0}, {"a", 0, d, 0},  {"r", 0, 0, d},  {"f", 0, 0, -d},
    };
    for (const Case& c : cases) {
        Explorer explorer(lookingAlongX());
        explorer.handle(ptc::Event::keyDown(c.key));
        for (int frame = 0; frame < 10; ++frame) explorer.advance(step);
        explorer.handle(ptc::Event::keyUp(c.key));
        // If the release were missed, this eleventh frame would add another tenth of d, far
        // outside the tolerance below.
        explorer.advance(step);  // released: no further motion
        EXPECT_NEAR(explorer.position().x, c.dx, 1e-3) << c.key;
        EXPECT_NEAR(explorer.position().y, c.dy, 1e-3) << c.key;
        EXPECT_NEAR(explorer.position().z, 100 + c.dz, 1e-3) << c.key;
    }
}

TEST(Explorer, ShiftIsFourTimesFasterAndAQuickPressStillMovesOnce) {
    Explorer fast(lookingAlongX());
    // Shift is an ordinary held key here, not a modifier on the "w" event, so it needs its own
    // keyDown.
    fast.handle(ptc::Event::keyDown("shift"));
    fast.handle(ptc::Event::keyDown("w"));
    fast.advance(step);
    EXPECT_NEAR(fast.position().x, Explorer::moveSpeed * Explorer::fastFactor * step, 1e-4);

    // Down and up between two frames, as a quick tap arrives: one frame's worth.
    Explorer tap(lookingAlongX());
    press(tap, "w");
    tap.advance(step);
    // The second frame shows that the tap is used up by the first one; the distance expected is
    // one frame's, not two.
    tap.advance(step);
    EXPECT_NEAR(tap.position().x, Explorer::moveSpeed * step, 1e-4);
}

TEST(Explorer, ArrowsTurnAndDraggingTurnsAndTiltsWithinTheLimit) {
    Explorer explorer(lookingAlongX());
    explorer.handle(ptc::Event::keyDown("left"));
    explorer.advance(0.5);
    explorer.handle(ptc::Event::keyUp("left"));
    // Positive yaw is a turn to the left, counterclockwise seen from above, so right turns and
    // drags to the right count negative.
    EXPECT_NEAR(explorer.yaw(), Explorer::turnSpeed * 0.5, 1e-9);
    explorer.handle(ptc::Event::keyDown("right"));
    explorer.advance(0.5);
    // Back at zero because "left" was released first and "right" was held for the same half
    // second.
    EXPECT_NEAR(explorer.yaw(), 0.0, 1e-9);

    // A drag right turns right; without the button it does nothing.
    Explorer drag(lookingAlongX());
    drag.handle(ptc::Event::motion(100, 0, true));
    EXPECT_NEAR(drag.yaw(), -100 * Explorer::dragTurn, 1e-9);
    drag.handle(ptc::Event::motion(100, 100, false));
    EXPECT_NEAR(drag.yaw(), -100 * Explorer::dragTurn, 1e-9);
    // Far up and far down stop short of straight up and down.
    drag.handle(ptc::Event::motion(0, -100000, true));
    // Compared as equal, not as near, because a tilt beyond the range must land on the limit
    // itself. The next drag is twice as long so that it crosses the whole range from the upper
    // limit to the lower one.
    EXPECT_DOUBLE_EQ(drag.pitch(), Explorer::pitchLimit);
    drag.handle(ptc::Event::motion(0, 200000, true));
    EXPECT_DOUBLE_EQ(drag.pitch(), -Explorer::pitchLimit);
}

TEST(Explorer, FlyingAtEveryWallStopsAtTheMargin) {
    // The room is centred on x = y = 0, so one bound on the absolute value serves both side walls
    // of an axis. The height runs from 0 to roomHeight and is checked separately.
    const double side = DemoScene::roomHalfWidth - Explorer::wallMargin;
    struct Case {
        const char* key;
        double yawDegrees;
    };
    // Four headings meet the four side walls, "r" and "f" meet the ceiling and the floor, and 45
    // degrees flies into a corner, where x and y have to be held back at the same time.
    for (const Case& c : {Case{"w", 0}, Case{"w", 90}, Case{"w", 180}, Case{"w", 270}, Case{"r", 0},
                          Case{"f", 0}, Case{"w", 45}}) {
        Explorer::Settings settings = lookingAlongX();
        const double yaw = c.yawDegrees * M_PI / 180;
        settings.direction = {static_cast<float>(std::cos(yaw)), static_cast<float>(std::sin(yaw)),
                              0, 0};
        Explorer explorer(settings);
        explorer.handle(ptc::Event::keyDown("shift"));
        explorer.handle(ptc::Event::keyDown(c.key));
        // Ten seconds at the fast speed, checked after each frame, so a camera that passed the
        // margin and was pulled back a frame later would still fail. ASSERT stops at the first bad
        // frame instead of reporting hundreds.
        for (int frame = 0; frame < 500; ++frame) {
            explorer.advance(step);
            const Vector4 p = explorer.position();
            ASSERT_LE(std::fabs(p.x), side) << c.key << " " << c.yawDegrees;
            ASSERT_LE(std::fabs(p.y), side) << c.key << " " << c.yawDegrees;
            ASSERT_GE(p.z, Explorer::wallMargin);
            ASSERT_LE(p.z, DemoScene::roomHeight - Explorer::wallMargin);
        }
    }
    // Even a camera placed outside starts inside.
    Explorer::Settings outside = lookingAlongX();
    // Outside on all three axes at once: beyond +x, beyond -y and below the floor. Each coordinate
    // is moved to its own nearest bound, independently of the others.
    outside.position = {1000, -1000, -50, 1};
    const Explorer placed(outside);
    EXPECT_FLOAT_EQ(placed.position().x, static_cast<float>(side));
    EXPECT_FLOAT_EQ(placed.position().y, static_cast<float>(-side));
    EXPECT_FLOAT_EQ(placed.position().z, static_cast<float>(Explorer::wallMargin));
}

TEST(Explorer, SpacePausesTheSceneClockAndTheDotStepsIt) {
    Explorer explorer(lookingAlongX());
    explorer.advance(step);
    EXPECT_DOUBLE_EQ(explorer.sceneSeconds(), 5.0 + step);
    press(explorer, ".");  // not paused: no step
    EXPECT_DOUBLE_EQ(explorer.sceneSeconds(), 5.0 + step);
    press(explorer, "space");
    EXPECT_TRUE(explorer.paused());
    // A whole second passes while paused and the scene clock must not move, although the camera is
    // still advanced.
    explorer.advance(1.0);
    EXPECT_DOUBLE_EQ(explorer.sceneSeconds(), 5.0 + step);
    press(explorer, ".");
    press(explorer, ".");
    // One running frame and two single steps make three steps; the "." pressed before the pause
    // added none.
    EXPECT_DOUBLE_EQ(explorer.sceneSeconds(), 5.0 + 3 * step);
    // The camera still flies while the scene is paused.
    explorer.handle(ptc::Event::keyDown("w"));
    explorer.advance(step);
    EXPECT_GT(explorer.position().x, 0.0f);
    press(explorer, "space");
    explorer.advance(step);
    // One more step than before the flight, which also proves that the paused frame that moved the
    // camera left the clock alone.
    EXPECT_DOUBLE_EQ(explorer.sceneSeconds(), 5.0 + 4 * step);
}

TEST(Explorer, TheModeKeys) {
    Explorer explorer(lookingAlongX());
    press(explorer, "t");
    EXPECT_TRUE(explorer.traceAll());
    press(explorer, "t");
    EXPECT_FALSE(explorer.traceAll());
    EXPECT_EQ(explorer.view(), RenderView::Picture);
    // The views form a ring: Picture, Samples, Difference and back to Picture on the third press.
    press(explorer, "v");
    EXPECT_EQ(explorer.view(), RenderView::Samples);
    press(explorer, "v");
    EXPECT_EQ(explorer.view(), RenderView::Difference);
    press(explorer, "v");
    EXPECT_EQ(explorer.view(), RenderView::Picture);
    press(explorer, "]");
    EXPECT_FLOAT_EQ(explorer.exposure(), 3.0f * Explorer::exposureFactor);
    // The first press undoes the "]" above and the second goes one factor below the start, hence 3
    // / exposureFactor.
    press(explorer, "[");
    press(explorer, "[");
    EXPECT_FLOAT_EQ(explorer.exposure(), 3.0f / Explorer::exposureFactor);
    // Enough presses to run into the lower bound, where further ones must change nothing.
    for (int i = 0; i < 100; ++i) press(explorer, "[");
    EXPECT_FLOAT_EQ(explorer.exposure(), Explorer::minExposure);
    press(explorer, "h");
    EXPECT_TRUE(explorer.helpShown());
    press(explorer, "p");
    press(explorer, "p");
    // Requests are counted, not merged, so two presses before a frame ask for two pictures. Taking
    // them resets the count, as the second call shows.
    EXPECT_EQ(explorer.takeScreenshotRequests(), 2u);
    EXPECT_EQ(explorer.takeScreenshotRequests(), 0u);
    EXPECT_FALSE(explorer.quitRequested());
}

TEST(Explorer, EscapeQAndClosingEndIt) {
    for (const ptc::Event& event :
         {ptc::Event::keyDown("escape"), ptc::Event::keyDown("q"), ptc::Event::close()}) {
        // A new Explorer for each event, so that one event's quit cannot pass for the next one's.
        // The key-down alone has to be enough, since no key-up follows.
        Explorer explorer(lookingAlongX());
        press(explorer, "x");  // other keys do not
        EXPECT_FALSE(explorer.quitRequested());
        explorer.handle(event);
        EXPECT_TRUE(explorer.quitRequested());
    }
}

}  // namespace
