/*
 * Checks a plane built from a position and two axes: its equation, its solid side, where rays meet
 * it and the texture coordinates there. intersect gives a signed distance, and hitAt turns that
 * distance into a full hit record, so the tests call them in that order.
 */
#include <gtest/gtest.h>

#include "tests/core/ExpectVector.h"

#include "core/Ray.h"
#include "scene/Plane.h"

namespace {

Ray rayFrom(Vector4 origin, Vector4 direction) { return Ray(origin, direction, 1, 1.0f); }

TEST(Plane, EquationAndSolidSide) {
    // The normal is axisU x axisV, here x cross y = +z, and the solid lies on the side where the
    // equation is negative. Swapping the axes or negating one would turn the solid side round, as
    // the ceiling's -1 does.
    const Plane floor({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, nullptr, 1.0f);
    expectVector(floor.equation, {0, 0, 1, 0});
    EXPECT_TRUE(floor.contains({0, 0, -1, 1}));
    EXPECT_FALSE(floor.contains({0, 0, 1, 1}));
    EXPECT_FALSE(floor.contains({0, 0, 0, 1}));

    const Plane ceiling({0, 0, 256, 1}, {-1, 0, 0, 0}, {0, 1, 0, 0}, nullptr, 1.0f);
    expectVector(ceiling.equation, {0, 0, -1, 256});
    EXPECT_TRUE(ceiling.contains({0, 0, 257, 1}));
    EXPECT_FALSE(ceiling.contains({0, 0, 255, 1}));
}

TEST(Plane, IntersectFromBothSidesAndParallel) {
    const Plane floor({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(floor.intersect(rayFrom({0, 0, 10, 1}, {0, 0, -1, 0})), 10.0f);
    // A plane behind the origin gives a negative distance, and a parallel ray gives 0; neither
    // passes as a hit, since hitAt rejects such small distances.
    EXPECT_FLOAT_EQ(floor.intersect(rayFrom({0, 0, 10, 1}, {0, 0, 1, 0})), -10.0f);
    EXPECT_EQ(floor.intersect(rayFrom({0, 0, 10, 1}, {1, 0, 0, 0})), 0.0f);
    // From inside the solid side it is hit just the same.
    EXPECT_FLOAT_EQ(floor.intersect(rayFrom({0, 0, -4, 1}, {0, 0, 1, 0})), 4.0f);
}

TEST(Plane, AxesGivenAsDirectionsAreNormalisedAndAsPointsAreNot) {
    const Plane direction({0, 0, 0, 1}, {2, 0, 0, 0}, {0, 3, 0, 0}, nullptr, 1.0f);
    expectVector(direction.axisU, {1, 0, 0, 0});
    expectVector(direction.axisV, {0, 1, 0, 0});

    const Plane point({0, 0, 0, 1}, {3, 0, 0, 1}, {0, 1, 0, 0}, nullptr, 1.0f);
    expectVector(point.axisU, {3, 0, 0, 0});
    const Ray down = rayFrom({1, 0, 5, 1}, {0, 0, -1, 0});
    // The hit is at x = 1 and the axis keeps its length of 3, so u is 1 * 3: a longer axis scales
    // the texture coordinate.
    EXPECT_FLOAT_EQ(point.hitAt(down, point.intersect(down)).u, 3.0f);

    // A point with w = 2, measured from a position that is not the origin.
    const Plane offset({1, 1, 0, 1}, {6, 2, 0, 2}, {0, 1, 0, 0}, nullptr, 1.0f);
    // {6, 2, 0, 2} is the point (3, 1, 0), and taking away the position (1, 1, 0) leaves (2, 0,
    // 0).
    expectVector(offset.axisU, {2, 0, 0, 0});
}

TEST(Plane, TextureCoordinatesAreProjectionsOntoTheAxes) {
    const Plane wall({10, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, nullptr, 1.0f);
    const Ray ray = rayFrom({0, 5, -2, 1}, {1, 0, 0, 0});
    const HitRecord hit = wall.hitAt(ray, wall.intersect(ray));
    ASSERT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.u, 5.0f);
    EXPECT_FLOAT_EQ(hit.v, -2.0f);
    // The normal is the equation's own and is not turned to face the ray, which here travels along
    // it.
    expectVector(hit.normal, {1, 0, 0, 0});
    expectVector(hit.point, {10, 5, -2, 1});
    EXPECT_FALSE(wall.hitAt(ray, 0.0005f).hit);
}

}  // namespace
