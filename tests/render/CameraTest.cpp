#include <gtest/gtest.h>

#include "tests/core/ExpectVector.h"

#include "render/camera/Camera.h"
#include "render/frame/Renderer.h"

namespace {

TEST(Camera, ConstructionForThePictureSize) {
    const Camera camera(640, 480);
    EXPECT_EQ(camera.width, 640u);
    EXPECT_EQ(camera.height, 480u);
    EXPECT_EQ(camera.planeDistance, 4000u);
    expectVector(camera.position, {0, 0, 0, 1}, 0.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(camera.viewMatrix[row][column], row == column ? 1.0f : 0.0f);
        }
    }
}

TEST(Renderer, ConstructionForThePictureSize) {
    const Renderer renderer(640, 480, 1.0f);
    EXPECT_EQ(renderer.width, 640u);
    EXPECT_EQ(renderer.height, 480u);
    EXPECT_EQ(renderer.camera.planeDistance, 4000u);
    EXPECT_EQ(renderer.maxDepth(), 3u);
    EXPECT_EQ(renderer.exposure, 1.0f);
}

TEST(Camera, ViewScaleSetsThePlaneDistance) {
    Camera camera(640, 480);
    camera.setViewScale(0.5f);
    EXPECT_EQ(camera.planeDistance, 400u);
    camera.setViewScale(-1.0f);
    EXPECT_EQ(camera.planeDistance, 0u);
}

TEST(Camera, BasisAfterLookAt) {
    Camera camera(640, 480);
    camera.setPosition({0, 0, -10, 1});
    camera.lookAt({0, 0, 5, 1}, {0, 1, 0, 0});
    expectVector(camera.right, {1, 0, 0, 0}, 1e-6f);
    expectVector(camera.up, {0, 1, 0, 0}, 1e-6f);
    expectVector(camera.forward, {0, 0, 1, 0}, 1e-6f);
    expectVector(camera.rayThroughPixel(320, 240).direction, {0, 0, 1, 0}, 1e-6f);

    // Pixel (0, 0) lies toward -right and -up; lower rows lie further along up.
    const Vector4 corner = camera.rayThroughPixel(0, 0).direction;
    EXPECT_LT(corner.x, 0.0f);
    EXPECT_LT(corner.y, 0.0f);
    EXPECT_GT(camera.rayThroughPixel(320, 479).direction.y, 0.0f);
    const Ray ray = camera.rayThroughPixel(640, 480);
    EXPECT_EQ(ray.depth, 1u);
    EXPECT_EQ(ray.weight, 1.0f);
    expectVector(ray.origin, {0, 0, -10, 1}, 1e-6f);
}

TEST(Camera, UpIsMadePerpendicularToForward) {
    Camera camera(64, 48);
    camera.setPosition({0, 0, 0, 1});
    camera.lookAt({10, 0, 0, 1}, {0, 0.5f, 1, 0});
    expectVector(camera.forward, {1, 0, 0, 0}, 1e-6f);
    EXPECT_NEAR(dot3(camera.up, camera.forward), 0.0f, 1e-6f);
    EXPECT_NEAR(length4(camera.up), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera.viewMatrix[0][2], 1.0f);  // forward is the third column
    EXPECT_EQ(camera.viewMatrix[3][3], 1.0f);
}

TEST(Camera, SetPositionAloneKeepsTheBasis) {
    Camera camera(64, 48);
    camera.setPosition({0, 0, 0, 1});
    camera.lookAt({3, 4, 0, 1}, {0, 0, 1, 0});
    const Vector4 forward = camera.forward;
    const float m01 = camera.viewMatrix[0][1];
    camera.setPosition({8, 8, 8, 2});
    expectVector(camera.position, {4, 4, 4, 1}, 1e-6f);
    expectVector(camera.forward, forward, 1e-6f);
    EXPECT_EQ(camera.viewMatrix[0][1], m01);
}

TEST(Camera, SetUpNormalisesOverFourComponents) {
    Camera camera(64, 48);
    camera.setUp({0, 1, 0, 0});
    expectVector(camera.right, {1, 0, 0, 0}, 1e-6f);
    expectVector(camera.up, {0, 1, 0, 0}, 1e-6f);
}

}  // namespace
