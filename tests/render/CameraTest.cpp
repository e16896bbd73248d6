/*
 * Checks the camera's starting state, how its setters shape the basis and view matrix, and the
 * rays it sends through pixels. The setters build on each other: the position is set before
 * lookAt, which derives the directions from it. The last test copies a fully set up camera into a
 * FrameCamera and holds each SIMD kernel to the camera's own rays.
 */
#include <gtest/gtest.h>

#include "tests/core/ExpectVector.h"

#include <bit>
#include <cstring>
#include <string>

#include "render/camera/Camera.h"
#include "render/camera/FrameCamera.h"
#include "render/frame/Renderer.h"
#include "render/simd/SimdTarget.h"
#include "tests/render/SimdTargets.h"

namespace {

TEST(Camera, ConstructionForThePictureSize) {
    const Camera camera(640, 480);
    EXPECT_EQ(camera.width, 640u);
    EXPECT_EQ(camera.height, 480u);
    EXPECT_EQ(camera.planeDistance, 4000u);
    expectVector(camera.position, {0, 0, 0, 1}, 0.0f);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // A new camera starts with the identity matrix, compared exactly.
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
    // The distance is unsigned, so a negative scale has to end at 0 and not wrap to a huge value.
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
    // Half the width and half the height is the picture's centre, where the ray runs straight
    // along forward.
    expectVector(camera.rayThroughPixel(320, 240).direction, {0, 0, 1, 0}, 1e-6f);

    // Pixel (0, 0) lies toward -right and -up; lower rows lie further along up.
    const Vector4 corner = camera.rayThroughPixel(0, 0).direction;
    EXPECT_LT(corner.x, 0.0f);
    EXPECT_LT(corner.y, 0.0f);
    EXPECT_GT(camera.rayThroughPixel(320, 479).direction.y, 0.0f);
    // One past the last column and row still gives a valid ray. Camera rays start at depth 1 with
    // full weight.
    const Ray ray = camera.rayThroughPixel(640, 480);
    EXPECT_EQ(ray.depth, 1u);
    EXPECT_EQ(ray.weight, 1.0f);
    expectVector(ray.origin, {0, 0, -10, 1}, 1e-6f);
}

TEST(Camera, UpIsMadePerpendicularToForward) {
    Camera camera(64, 48);
    camera.setPosition({0, 0, 0, 1});
    // The given up vector has length sqrt(1.25), about 1.118, so the length check below fails
    // unless it is normalised.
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
    // The position is divided by its fourth component: (8, 8, 8, 2) becomes (4, 4, 4, 1). The
    // camera does not turn back toward the old target, so a caller who wants that must call lookAt
    // again.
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

// The frame's lane aim, at every width, against the camera's own ray through
// each pixel: the same bits, for queues of every length and odd points,
// with a turned camera and a sub-pixel offset.
TEST(FrameCamera, LaneAimIsTheCamerasOwnBitForBit) {
    // Odd sides put the centre between whole pixels, so halves have to be handled alike on both
    // sides.
    Camera camera(641, 479);
    camera.setPosition({3, -2, -9, 1});
    camera.lookAt({-1, 0.5f, 4, 1}, {0.1f, 1, 0, 0});
    camera.setViewScale(0.83f);
    camera.setSubPixelOffset(0.37f, -0.21f);
    FrameCamera frame;
    // Copied after the last setter, so that the frame and the camera describe the same view.
    frame.copy(camera);
    for (SimdTarget target : supportedSimdTargets()) {
        const AimRayLanesKernel aim = aimRayLanesKernel(target);
        // Counts up to 16 include ones that leave a vector partly filled, where the leftover
        // points need care.
        for (std::uint32_t count = 1; count <= 16; ++count) {
            for (std::uint32_t y : {0u, 1u, 238u, 478u}) {
                std::uint32_t xs[16] = {};
                // Scatters the columns out of order over 0 to 641. For i = 5, count = 12 and y = 0
                // the result is 641, one past the last column.
                for (std::uint32_t i = 0; i < count; ++i) xs[i] = (i * 97 + count * 13 + y) % 642;
                // 64 bytes hold sixteen floats, the largest count, so each array starts on a
                // boundary that suits even the widest vectors.
                alignas(64) float x[16], yy[16], z[16], w[16];
                aim(frame, xs, count, y, {x, yy, z, w});
                for (std::uint32_t i = 0; i < count; ++i) {
                    const Vector4 d = camera.rayThroughPixel(xs[i], y).direction;
                    const std::string where = std::string(simdTargetName(target)) + " count " +
                                              std::to_string(count) + " point " +
                                              std::to_string(xs[i]) + "," + std::to_string(y);
                    // Compared as integers because float equality would accept 0.0 for -0.0 and
                    // would reject a NaN equal to itself in every bit.
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(x[i]), std::bit_cast<std::uint32_t>(d.x))
                        << where;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(yy[i]),
                              std::bit_cast<std::uint32_t>(d.y))
                        << where;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(z[i]), std::bit_cast<std::uint32_t>(d.z))
                        << where;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(w[i]), std::bit_cast<std::uint32_t>(d.w))
                        << where;
                }
            }
        }
    }
}

}  // namespace
