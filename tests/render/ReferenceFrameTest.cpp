#include <gtest/gtest.h>

#include <vector>

#include "render/frame/Renderer.h"
#include "tests/OffscreenWindow.h"
#include "tests/render/ReferenceFrame.h"
#include "tests/render/SimdTargets.h"
#include "tests/render/TestRoom.h"

namespace {

TEST(ReferenceFrame, BandOrderAndFlatCopyGiveThePlainAlgorithmsPicture) {
    // 20 and 84 rows make an odd number of bands, so the last run is short;
    // 261 columns give rows of more points than one fill takes (131 at the
    // finest step), so that the fills' later calls start where they must.
    const std::pair<int, int> sizes[] = {{64, 48}, {65, 49}, {97, 33}, {42, 30},
                                         {7, 6},   {30, 20}, {33, 84}, {261, 12}};
    for (SimdTarget target : supportedSimdTargets()) {
        for (auto [w, h] : sizes) {
            OffscreenWindow screen(w, h);
            Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
            TestRoom::configure(renderer);
            renderer.setThreadCount(3);
            renderer.setSimdTarget(target);
            TestRoom room;
            for (float t : {0.0f, 1.3f, 3.9f}) {
                room.place(renderer, t);
                renderer.render(*room.world, room.lights, screen.window.pixels);
                const std::vector<std::uint32_t> expected =
                    referenceFrame(renderer, *room.world, room.lights);
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), screen.window.pixels))
                    << w << "x" << h << " at t = " << t << " on " << simdTargetName(target);
            }
        }
    }
}

// Rendered from the glass ball, a child of the world: rays refracted out of it
// must go on into the world, as the tree walks take them.
TEST(ReferenceFrame, ARootBelowTheWorldLeadsOnIntoItsParent) {
    OffscreenWindow screen(40, 30);
    Renderer renderer(screen.window.width, screen.window.height, screen.window.gamma);
    TestRoom::configure(renderer);
    TestRoom room;
    room.place(renderer, 1.3f);
    const SceneObject* glassBall = *room.world->children->begin();
    ASSERT_GT(glassBall->material->getTransmission(), 0.0f);
    renderer.camera.setPosition(glassBall->position);
    renderer.camera.lookAt({200, 40, 60, 1});
    renderer.render(*glassBall, room.lights, screen.window.pixels);
    const std::vector<std::uint32_t> expected = referenceFrame(renderer, *glassBall, room.lights);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), screen.window.pixels));
}

}  // namespace
