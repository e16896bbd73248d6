/*
 * Checks the world as the background behind everything: it contains every tested point and is hit
 * at the fixed distance 1e30, so a nearer child wins. Its texture coordinates follow from the
 * ray's direction, with v running from -1 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Ray.h"
#include "scene/World.h"

namespace {

TEST(World, TextureCoordinatesOfDirections) {
    const World world(nullptr, 1.0f);
    struct Case {
        Vector4 direction;
        float u;
        float v;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, 0.5f, 0.0f},
        {{0, 1, 0, 0}, 0.5f, 0.5f},
        {{0, -1, 0, 0}, 0.5f, -0.5f},
        {{0, 0, 1, 0}, 0.0f, 0.0f},
        // |D.x| equals |s|: the fallback, not a division.
        {{-1, 0, 0, 0}, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        // The off-centre origin must not influence the coordinates.
        const Ray ray({7, -3, 2, 1}, c.direction, 1, 1.0f);
        const HitRecord hit = world.hitAt(ray, world.intersect(ray));
        ASSERT_TRUE(hit.hit);
        EXPECT_NEAR(hit.u, c.u, 1e-6f);
        EXPECT_NEAR(hit.v, c.v, 1e-6f);
        // The hit point has w = 0: it is the direction scaled by 1e30, without the origin.
        EXPECT_EQ(hit.point.w, 0.0f);
        EXPECT_FLOAT_EQ(hit.point.x, c.direction.x * 1e30f);
        EXPECT_EQ(hit.normal.x, ray.direction.x);
    }
}

// v jumps from nearly 1 to nearly -1 across -x, while -x itself takes the fallback value 0.
TEST(World, NeighboursOfMinusXWrapToPlusOrMinusOne) {
    const World world(nullptr, 1.0f);
    const Ray above({0, 0, 0, 1}, {-1, 0.01f, 0, 0}, 1, 1.0f);
    const Ray below({0, 0, 0, 1}, {-1, -0.01f, 0, 0}, 1, 1.0f);
    EXPECT_GT(world.hitAt(above, 1e30f).v, 0.99f);
    EXPECT_LT(world.hitAt(below, 1e30f).v, -0.99f);
}

TEST(World, ContainsEverythingAndAnswersEveryRay) {
    const World world(nullptr, 1.0f);
    EXPECT_TRUE(world.contains({1e20f, -1e20f, 0, 1}));
    const Ray ray({0, 0, 0, 1}, {0.3f, -0.2f, 0.9f, 0}, 1, 1.0f);
    const HitResult result = world.closestHit(ray);
    EXPECT_EQ(result.object, &world);
    EXPECT_EQ(result.distance, 1e30f);
    EXPECT_EQ(world.innermostContaining({5, 5, 5, 1}), &world);
    // The threshold rule applies here too, although the world surrounds everything.
    EXPECT_FALSE(world.hitAt(ray, 0.001f).hit);
}

}  // namespace
