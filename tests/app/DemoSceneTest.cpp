/*
 * Checks the demo scene: its camera flight, lights, objects and materials, and the pictures
 * rendered from it. DemoFixture joins an offscreen window, a renderer and the scene; animate puts
 * the renderer's camera where it belongs at time t, and frame then renders into the window's
 * pixels and returns a copy. Tests of the layout read the scene directly, while picture tests
 * compare frames across thread counts, with a plain reference algorithm and with a traced picture.
 * The last test covers only the mapping from clock seconds to animation time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <vector>

#include "app/DataSearch.h"
#include "app/DemoScene.h"
#include "display/DisplayWindow.h"
#include "material/BumpedTexture.h"
#include "material/Texture.h"
#include "render/frame/Renderer.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "tests/render/AdaptiveComparison.h"
#include "tests/render/ReferenceFrame.h"

namespace {

const std::filesystem::path generatedImages = KESTONIA_TEST_DATA_DIR;

ptc::KitSettings offscreen() {
    ptc::KitSettings kit;
    kit.backend = ptc::Backend::Offscreen;
    return kit;
}

struct DemoFixture {
    explicit DemoFixture(std::int32_t width = 64, std::int32_t height = 48,
                         const std::filesystem::path& data = generatedImages)
        : window(offscreen()) {
        // The window is opened and its gamma set before the renderer is built, because the
        // renderer is given its size and gamma from the window.
        window.open("demo", width, height);
        window.gamma = 1.0f;
        renderer = std::make_unique<Renderer>(window.width, window.height, window.gamma);
        DemoScene::configure(*renderer);
        scene = std::make_unique<DemoScene>(DataSearch({data}));
    }

    // animate has to run first, as it sets the camera that render uses. The pixels are copied out
    // because the next frame is drawn into the same window buffer, and tests compare one frame
    // with another.
    std::vector<std::uint32_t> frame(float t) {
        scene->animate(*renderer, t);
        renderer->render(scene->root(), scene->lightList(), window.pixels);
        return {window.pixels, window.pixels + std::size_t{window.width} * window.height};
    }

    DisplayWindow window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<DemoScene> scene;
};

void expectPoint(const Vector4& actual, float x, float y, float z) {
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
    EXPECT_NEAR(actual.z, z, 1e-3f);
}

TEST(DemoScene, CameraAndLightsAtTimeZero) {
    DemoFixture demo;
    demo.scene->animate(*demo.renderer, 0.0f);
    const Renderer& r = *demo.renderer;
    expectPoint(r.camera.position, 230, 0, 152);
    // Toward (0, -128, 112).
    const Vector4 toward = normalized(Vector4{0, -128, 112, 1} - r.camera.position);
    expectPoint(r.camera.forward, toward.x, toward.y, toward.z);
    // The up vector (0, 1, -1) made perpendicular to forward: the picture's
    // rows run down toward the floor.
    EXPECT_NEAR(dot3(r.camera.up, r.camera.forward), 0.0f, 1e-6f);
    EXPECT_LT(r.camera.up.z, 0.0f);
    std::vector<Vector4> lights;
    for (const Light* light : demo.scene->lightList()) lights.push_back(light->position);
    ASSERT_EQ(lights.size(), 3u);
    expectPoint(lights[0], 0, 230, 230);
    expectPoint(lights[1], 230, -230, 228);
    expectPoint(lights[2], 230, -230, 230);
}

TEST(DemoScene, CameraAtAQuarterTurn) {
    DemoFixture demo;
    demo.scene->animate(*demo.renderer, std::numbers::pi_v<float> / 2);
    // From t = 0 to pi / 2 the camera goes from (230, 0) to (0, 230) in x and y, as on a quarter
    // circle of radius 230, and from 152 to 167.643 in height.
    expectPoint(demo.renderer->camera.position, 0, 230, 167.643f);
}

TEST(DemoScene, RendererSettings) {
    DemoFixture demo;
    EXPECT_EQ(demo.renderer->maxDepth(), 16u);
    EXPECT_EQ(demo.renderer->exposure, 3.0f);
    EXPECT_EQ(demo.renderer->camera.viewScale, 0.5f);
    EXPECT_EQ(demo.renderer->toneTable[255], 242);
}

TEST(DemoScene, TheRootHoldsTheTopBallFirstThenTheBallsThenThePlanes) {
    DemoFixture demo;
    // Copied into a vector to allow indexing. The order is part of what is tested: 0 to 3 are the
    // balls and 4 to 9 the planes, and the texture test below relies on the same indices.
    std::vector<const SceneObject*> children(demo.scene->root().children->begin(),
                                             demo.scene->root().children->end());
    ASSERT_EQ(children.size(), 10u);
    const float centreX[4] = {0.0f, 18.5f, 18.5f, -37.0f};
    const float centreZ[4] = {84.0f, 32.0f, 32.0f, 32.0f};
    for (int i = 0; i < 4; ++i) {
        const auto* ball = dynamic_cast<const Sphere*>(children[i]);
        ASSERT_NE(ball, nullptr) << i;
        EXPECT_EQ(ball->position.x, centreX[i]);
        EXPECT_EQ(ball->position.z, centreZ[i]);
        EXPECT_EQ(ball->size, 32.5f);
        EXPECT_EQ(ball->refractiveIndex, 1.5f);
    }
    EXPECT_EQ(children[1]->position.y, 32.0f);  // the last lower ball added comes first
    // Floor, ceiling and four walls, each solid outside the room.
    const Vector4 normals[6] = {{0, 0, 1, 0},  {0, 0, -1, 0}, {1, 0, 0, 0},
                                {-1, 0, 0, 0}, {0, 1, 0, 0},  {0, -1, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        const auto* plane = dynamic_cast<const Plane*>(children[4 + i]);
        ASSERT_NE(plane, nullptr) << i;
        EXPECT_EQ(plane->equation.x, normals[i].x) << i;
        EXPECT_EQ(plane->equation.y, normals[i].y) << i;
        EXPECT_EQ(plane->equation.z, normals[i].z) << i;
        EXPECT_FALSE(plane->contains({0, 0, 128, 1})) << "the room's centre is open space";
    }
}

TEST(DemoScene, TheRoomsTexturesRunOneTexelPerUnitAndTheBallsOncePerImage) {
    DemoFixture demo;
    std::vector<const SceneObject*> children(demo.scene->root().children->begin(),
                                             demo.scene->root().children->end());
    const auto* marble = dynamic_cast<const Texture*>(children[3]->material);
    ASSERT_NE(marble, nullptr);
    EXPECT_EQ(marble->getScaleU(), 128.0f);
    for (int i = 4; i < 10; ++i) {
        const auto* texture = dynamic_cast<const Texture*>(children[i]->material);
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(texture->getScaleU(), 1.0f) << i;
        EXPECT_EQ(texture->getScaleV(), 1.0f) << i;
    }
    // The walls share the bumped brick material.
    EXPECT_NE(dynamic_cast<const BumpedTexture*>(children[6]->material), nullptr);
    // Children 6 to 9 are the walls. Equal pointers on the first and the last show one shared
    // material, not two copies.
    EXPECT_EQ(children[6]->material, children[9]->material);
    EXPECT_EQ(children[0]->material->getTransmission(), 0.95f);
}

TEST(DemoScene, TheCameraStaysInsideTheRoomAndOutsideTheBalls) {
    DemoFixture demo;
    for (int i = 0; i < 2000; ++i) {
        const float t = static_cast<float>(i) * 0.37f;
        demo.scene->animate(*demo.renderer, t);
        // The root itself is the answer only when no ball and no plane holds the camera; inside
        // one, that child would be found instead. The steps of 0.37 reach t = 739.63.
        EXPECT_EQ(demo.scene->root().innermostContaining(demo.renderer->camera.position),
                  &demo.scene->root())
            << t;
    }
}

// The picture is the same whatever the number of threads, at every size.
TEST(DemoScene, FramesAreTheSameForEveryThreadCount) {
    // Neither 643 nor 481 divides evenly by 2, 3, 7 or 16, so uneven shares of the picture are
    // covered too.
    const std::pair<int, int> sizes[] = {{640, 480}, {1280, 720}, {643, 481}};
    for (auto [w, h] : sizes) {
        DemoFixture demo(w, h);
        for (float t : {0.0f, 2.1f, 5.3f}) {
            // Set again for each t, because the loop below leaves 16 threads behind.
            demo.renderer->setThreadCount(1);
            const std::vector<std::uint32_t> single = demo.frame(t);
            for (std::uint32_t threads : {2u, 3u, 7u, 16u}) {
                demo.renderer->setThreadCount(threads);
                EXPECT_EQ(demo.frame(t), single) << w << "x" << h << " t " << t << ", " << threads;
            }
        }
    }
}

// The textured demo, band by band through the flat copy and the texture
// lookups, against the plain algorithm asking every material itself.
TEST(DemoScene, FrameIsThePlainAlgorithmsPicture) {
    DemoFixture demo(161, 121);
    for (float t : {0.0f, 2.6f, 5.1f}) {
        // Has to come before the reference, which is given the renderer with the camera that this
        // call has just set.
        const std::vector<std::uint32_t> frame = demo.frame(t);
        EXPECT_EQ(frame,
                  referenceFrame(*demo.renderer, demo.scene->root(), demo.scene->lightList()))
            << t;
    }
}

// Interpolation may only blur what the grid resolves: the objects seen match
// the traced picture almost everywhere, and the colours stay close.
TEST(DemoScene, AdaptiveFrameIsCloseToTheTracedOne) {
    DemoFixture demo(640, 480);
    AdaptiveComparison comparison;
    for (float t : {0.0f, 1.5f, 4.0f}) {
        comparison.addFrame(*demo.renderer, demo.window.pixels, [&] { demo.frame(t); });
    }
    comparison.report(std::cout, "demo at 640x480 over 3 frames");
    EXPECT_LT(comparison.objectsDiffer, comparison.total / 200);
    EXPECT_LT(comparison.largeDifferences, comparison.total / 100);
    EXPECT_LT(comparison.meanChannelDifference(), 1.0);
}

}  // namespace

TEST(DemoScene, TheAnimationTimeIsATenthOfTheClockUntilItRepeats) {
    for (double seconds : {0.0, 0.02, 52.0, 1000.5, 99999.98, 100000.0, 112000.0}) {
        // Exact float equality: the product is taken in double and rounded once. Even 112000 s is
        // passed through unreduced, as 11200.
        EXPECT_EQ(DemoScene::animationTime(seconds), static_cast<float>(seconds * 0.1)) << seconds;
        EXPECT_EQ(DemoScene::animationTime(-seconds), static_cast<float>(-seconds * 0.1))
            << seconds;
    }
    // Past that, consecutive frames at 60 a second stay apart at any reading
    // a person can reach, and the same reading gives the same time.
    for (double start : {1e6, 1e7, 1e8, 1e9, -1e9, 1e12}) {
        float previous = DemoScene::animationTime(start);
        // Forty readings a sixtieth of a second apart give 39 comparisons, so distinct is at most
        // 40 and one equal pair is allowed.
        int distinct = 1;
        for (int frame = 1; frame < 40; ++frame) {
            const float t = DemoScene::animationTime(start + frame / 60.0);
            distinct += t != previous;
            previous = t;
        }
        EXPECT_GE(distinct, 39) << start;
        EXPECT_EQ(DemoScene::animationTime(start), DemoScene::animationTime(start)) << start;
        // The bound is what keeps frames apart: below 16384 neighbouring floats lie at most 1/1024
        // apart, while a sixtieth of a second is 0.1 / 60, about 0.00167, of animation time.
        // Unreduced, 1e9 s would become 1e8, where floats are 8 apart.
        EXPECT_LT(std::abs(DemoScene::animationTime(start)), 11257.0f) << start;
    }
    // One whole period later the flight is where it was.
    const double period = 4000.0 * std::numbers::pi;  // seconds
    // 4000 pi seconds are 400 pi of animation time, which is 200 full turns. The tolerance of
    // 0.002 allows for about two float steps at values near 10000.
    EXPECT_NEAR(DemoScene::animationTime(5e6 + period), DemoScene::animationTime(5e6), 2e-3);
}
