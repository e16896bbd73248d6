/*
 * Checks Sphere against distances and texture coordinates worked out by hand. The tests build
 * their rays with rayFrom; intersect turns a ray into a distance, with 0 for no hit, and most hit
 * tests hand that distance and the same ray on to hitAt, which gives a HitRecord. The rest covers
 * what the constructor stores and which points contains accepts.
 */
#include <gtest/gtest.h>

#include "core/Ray.h"
#include "scene/Sphere.h"

namespace {

Ray rayFrom(Vector4 origin, Vector4 direction) { return Ray(origin, direction, 1, 1.0f); }

TEST(Sphere, IntersectFromOutsideInsideAndOnTheSurface) {
    const Sphere sphere({0, 0, 0, 1}, 32.5f, nullptr, 1.5f);
    struct Case {
        const char* what;
        Vector4 origin;
        Vector4 direction;
        float expected;
    };
    // From x = 100 the near side is 100 - 32.5 = 67.5 away; from the surface inward the far side
    // is a full diameter, 65. The last line runs sqrt(30² + 30²) = 42.4 from the centre, beyond
    // the radius although each coordinate alone is within it.
    const Case cases[] = {
        {"outside, toward the centre", {100, 0, 0, 1}, {-1, 0, 0, 0}, 67.5f},
        {"outside, away from the centre", {100, 0, 0, 1}, {1, 0, 0, 0}, 0.0f},
        {"at the centre", {0, 0, 0, 1}, {0, 0.6f, 0.8f, 0}, 32.5f},
        {"on the surface, outward", {32.5f, 0, 0, 1}, {1, 0, 0, 0}, 0.0f},
        {"on the surface, inward", {32.5f, 0, 0, 1}, {-1, 0, 0, 0}, 65.0f},
        {"line passes beside it", {100, 33, 0, 1}, {-1, 0, 0, 0}, 0.0f},
        // Inside the bounding cube but the line misses the ball.
        {"corner of the cube", {30, 30, 0, 1}, {0, 0, 1, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(sphere.intersect(rayFrom(c.origin, c.direction)), c.expected) << c.what;
    }
}

TEST(Sphere, TangentLineIsAHitAtTheNearestPoint) {
    const Sphere sphere({0, 0, 0, 1}, 2.0f, nullptr, 1.0f);
    // The line y = 2 touches the ball only at (0, 2, 0), 10 from its start, so a single meeting
    // point must count as a hit.
    EXPECT_FLOAT_EQ(sphere.intersect(rayFrom({-10, 2, 0, 1}, {1, 0, 0, 0})), 10.0f);
}

TEST(Sphere, ContainsIsStrictAndNegativeRadiusIsZero) {
    const Sphere sphere({1, 2, 3, 1}, 2.0f, nullptr, 1.0f);
    EXPECT_TRUE(sphere.contains({1, 2, 3, 1}));
    // This point is exactly 2 from the centre, equal to the radius, and so counts as outside.
    EXPECT_FALSE(sphere.contains({3, 2, 3, 1}));
    EXPECT_FALSE(sphere.contains({1, 2, 5.5f, 1}));

    const Sphere negative({0, 0, 0, 1}, -5.0f, nullptr, 1.0f);
    EXPECT_EQ(negative.size, 0.0f);
    // With the radius stored as 0, the strict comparison shuts out even the centre.
    EXPECT_FALSE(negative.contains({0, 0, 0, 1}));
}

TEST(Sphere, CentreIsTakenAsAPoint) {
    // The w of 2 divides the other coordinates: (2, 4, 6, 2) becomes (1, 2, 3, 1).
    const Sphere sphere({2, 4, 6, 2}, 1.0f, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(sphere.position.x, 1.0f);
    EXPECT_FLOAT_EQ(sphere.position.z, 3.0f);
    EXPECT_EQ(sphere.position.w, 1.0f);
}

TEST(Sphere, TextureCoordinatesAroundTheBall) {
    const Sphere sphere({0, 0, 0, 1}, 10.0f, nullptr, 1.0f);
    struct Case {
        const char* what;
        Vector4 origin;  // ray aimed at the centre from outside
        float u;
        float v;
    };
    const Case cases[] = {
        {"+z pole", {0, 0, 50, 1}, 0.5f, 0.0f},      {"-z pole", {0, 0, -50, 1}, 0.5f, 1.0f},
        {"+y equator", {0, 50, 0, 1}, 0.5f, 0.5f},   {"+x equator", {50, 0, 0, 1}, 0.75f, 0.5f},
        {"-x equator", {-50, 0, 0, 1}, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        // Subtracting the centre cancels w, so the result is a direction and not a point.
        const Ray ray = rayFrom(c.origin, scale(c.origin - Vector4{0, 0, 0, 1}, -1.0f));
        const HitRecord hit = sphere.hitAt(ray, sphere.intersect(ray));
        ASSERT_TRUE(hit.hit) << c.what;
        EXPECT_EQ(hit.object, &sphere);
        EXPECT_NEAR(hit.v, c.v, 1e-6f) << c.what;
        // At the poles every value of u meets in one point, so the table's 0.5 there is not
        // checked.
        if (c.v != 0.0f && c.v != 1.0f) {
            EXPECT_NEAR(hit.u, c.u, 1e-6f) << c.what;
        }
        EXPECT_NEAR(length4(hit.normal), 1.0f, 1e-6f);
        EXPECT_EQ(hit.normal.w, 0.0f);
        EXPECT_EQ(hit.point.w, 1.0f);
    }
}

// u jumps between 1 and 0 here: hits a hair to either side of x = 0 must land at opposite ends of
// the range.
TEST(Sphere, TheSeamLiesOnTheMinusYSide) {
    const Sphere sphere({0, 0, 0, 1}, 10.0f, nullptr, 1.0f);
    const Ray justPlusX = rayFrom({0.01f, -50, 0, 1}, {0, 1, 0, 0});
    const Ray justMinusX = rayFrom({-0.01f, -50, 0, 1}, {0, 1, 0, 0});
    EXPECT_GT(sphere.hitAt(justPlusX, sphere.intersect(justPlusX)).u, 0.99f);
    EXPECT_LT(sphere.hitAt(justMinusX, sphere.intersect(justMinusX)).u, 0.01f);
}

TEST(Sphere, PoleRoundingNeverGivesNaN) {
    // Radii and offsets whose normal's z rounds past 1 without the clamp.
    for (float r : {0.1f, 0.3f, 0.7f, 3.3f, 32.5f, 1000.1f}) {
        const Sphere sphere({0.1f, 0.2f, 0.3f, 1}, r, nullptr, 1.0f);
        // Starts 3r above the centre and looks straight down, so the hit is the +z pole.
        const Ray ray = rayFrom({0.1f, 0.2f, 0.3f + 3 * r, 1}, {0, 0, -1, 0});
        const HitRecord hit = sphere.hitAt(ray, sphere.intersect(ray));
        EXPECT_FALSE(std::isnan(hit.v)) << r;
        EXPECT_FALSE(std::isnan(hit.u)) << r;
    }
}

TEST(Sphere, HitAtThresholdIsEmpty) {
    const Sphere sphere({0, 0, 0, 1}, 1.0f, nullptr, 1.0f);
    // The ray does meet the ball, at distance 4; only the distance passed in makes the record
    // empty.
    const HitRecord hit = sphere.hitAt(rayFrom({5, 0, 0, 1}, {-1, 0, 0, 0}), 0.001f);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_EQ(hit.distance, 0.0f);
}

}  // namespace
