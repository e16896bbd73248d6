/*
 * Checks the renderer's camera: its state after construction, the basis that lookAt and setUp
 * build, and the rays that go through pixels. The tests set a position before lookAt, because the
 * forward direction runs from the position to the target. No frame is rendered, and basis vectors
 * are compared within a small tolerance, as normalising rounds.
 */
#include <gtest/gtest.h>

#include "tests/scene/ExpectVector.h"

#include "render/Renderer.h"
#include "tests/OffscreenWindow.h"

namespace {

TEST(Camera, ConstructionFromTheWindow) {
    OffscreenWindow screen(640, 480);
    const Renderer renderer(screen.window);
    EXPECT_EQ(renderer.width, 640u);
    EXPECT_EQ(renderer.height, 480u);
    EXPECT_EQ(renderer.planeDistance, 4000u);
    EXPECT_EQ(renderer.maxDepth, 3u);
    EXPECT_EQ(renderer.exposure, 1.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(renderer.viewMatrix[row][column], row == column ? 1.0f : 0.0f);
        }
    }
}

TEST(Camera, ViewScaleSetsThePlaneDistance) {
    OffscreenWindow screen(640, 480);
    Renderer renderer(screen.window);
    renderer.setViewScale(0.5f);
    EXPECT_EQ(renderer.planeDistance, 400u);
    // A negative scale has to end at 0, not at a negative distance or a huge unsigned one.
    renderer.setViewScale(-1.0f);
    EXPECT_EQ(renderer.planeDistance, 0u);
}

TEST(Camera, BasisAfterLookAt) {
    OffscreenWindow screen(640, 480);
    Renderer renderer(screen.window);
    renderer.setPosition({0, 0, -10, 1});
    renderer.lookAt({0, 0, 5, 1}, {0, 1, 0, 0});
    expectVector(renderer.right, {1, 0, 0, 0}, 1e-6f);
    expectVector(renderer.up, {0, 1, 0, 0}, 1e-6f);
    expectVector(renderer.forward, {0, 0, 1, 0}, 1e-6f);
    // (320, 240) is the middle of a 640 x 480 picture, so its ray runs along forward.
    expectVector(renderer.rayThroughPixel(320, 240).direction, {0, 0, 1, 0}, 1e-6f);

    // Pixel (0, 0) lies toward -right and -up; lower rows lie further along up.
    const Vector4 corner = renderer.rayThroughPixel(0, 0).direction;
    EXPECT_LT(corner.x, 0.0f);
    EXPECT_LT(corner.y, 0.0f);
    EXPECT_GT(renderer.rayThroughPixel(320, 479).direction.y, 0.0f);
    // One past the last column and row: a ray is made there as well, with the camera's starting
    // depth and weight.
    const Ray ray = renderer.rayThroughPixel(640, 480);
    EXPECT_EQ(ray.depth, 1u);
    EXPECT_EQ(ray.weight, 1.0f);
    expectVector(ray.origin, {0, 0, -10, 1}, 1e-6f);
}

TEST(Camera, UpIsMadePerpendicularToForward) {
    OffscreenWindow screen(64, 48);
    Renderer renderer(screen.window);
    renderer.setPosition({0, 0, 0, 1});
    // This up vector has a length of about 1.118, so the test also shows that it is normalised.
    renderer.lookAt({10, 0, 0, 1}, {0, 0.5f, 1, 0});
    expectVector(renderer.forward, {1, 0, 0, 0}, 1e-6f);
    EXPECT_NEAR(dot3(renderer.up, renderer.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(length4(renderer.up), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(renderer.viewMatrix[0][2], 1.0f);  // forward is the third column
    EXPECT_EQ(renderer.viewMatrix[3][3], 1.0f);
}

TEST(Camera, SetPositionAloneKeepsTheBasis) {
    OffscreenWindow screen(64, 48);
    Renderer renderer(screen.window);
    renderer.setPosition({0, 0, 0, 1});
    renderer.lookAt({3, 4, 0, 1}, {0, 0, 1, 0});
    const Vector4 forward = renderer.forward;
    const float m01 = renderer.viewMatrix[0][1];
    renderer.setPosition({8, 8, 8, 2});
    // The fourth component is divided out: 8 / 2 = 4.
    expectVector(renderer.position, {4, 4, 4, 1}, 1e-6f);
    expectVector(renderer.forward, forward, 1e-6f);
    EXPECT_EQ(renderer.viewMatrix[0][1], m01);
}

TEST(Camera, SetUpNormalisesOverFourComponents) {
    OffscreenWindow screen(64, 48);
    Renderer renderer(screen.window);
    // lookAt was not called, so setUp starts from the view the constructor set, the identity
    // matrix.
    renderer.setUp({0, 1, 0, 0});
    expectVector(renderer.right, {1, 0, 0, 0}, 1e-6f);
    expectVector(renderer.up, {0, 1, 0, 0}, 1e-6f);
}

}  // namespace
