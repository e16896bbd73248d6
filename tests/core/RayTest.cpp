/*
 * Checks how a Ray is built from an origin and a target. The target's w decides its meaning:
 * non-zero is a point to aim at, zero is a direction to normalise. The origin is divided by its w,
 * and the stored direction has length 1 and w = 0; setDirection follows the same rule from the
 * stored origin.
 */
#include <gtest/gtest.h>

#include "core/Ray.h"

namespace {

TEST(Ray, TargetIsAPointOrADirection) {
    struct Case {
        Vector4 origin;
        Vector4 target;
        Vector4 direction;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {5, 0, 0, 1}, {1, 0, 0, 0}},  // point: aimed at from the origin
        {{1, 0, 0, 1}, {5, 0, 0, 0}, {1, 0, 0, 0}},  // direction: only normalised
        {{1, 0, 0, 1}, {0, 0, -3, 0}, {0, 0, -1, 0}},
        {{0, 0, 0, 1}, {4, 0, 0, 2}, {1, 0, 0, 0}},   // point with w = 2 is (2, 0, 0)
        {{3, 0, 0, 1}, {4, 0, 0, 2}, {-1, 0, 0, 0}},  // ... which lies behind (3, 0, 0)
    };
    for (const Case& c : cases) {
        const Ray ray(c.origin, c.target, 1, 1.0f);
        EXPECT_FLOAT_EQ(ray.direction.x, c.direction.x);
        EXPECT_FLOAT_EQ(ray.direction.y, c.direction.y);
        EXPECT_FLOAT_EQ(ray.direction.z, c.direction.z);
        // With w exactly 0 the direction leaves w = 1 in the points along the ray.
        EXPECT_EQ(ray.direction.w, 0.0f);
    }
}

TEST(Ray, OriginIsStoredAsAPoint) {
    const Ray ray({2, 4, 6, 2}, {0, 0, 1, 0}, 3, 0.5f);
    EXPECT_FLOAT_EQ(ray.origin.x, 1.0f);
    EXPECT_FLOAT_EQ(ray.origin.y, 2.0f);
    EXPECT_FLOAT_EQ(ray.origin.z, 3.0f);
    EXPECT_EQ(ray.origin.w, 1.0f);
    EXPECT_EQ(ray.depth, 3u);
    EXPECT_EQ(ray.weight, 0.5f);
}

TEST(Ray, SetDirectionKeepsTheOrigin) {
    Ray ray({1, 1, 1, 1}, {0, 0, 1, 0}, 1, 1.0f);
    // This target is a point: from (1, 1, 1) to (1, 5, 1) the direction is (0, 1, 0), so distance
    // 2 gives y = 3.
    ray.setDirection({1, 5, 1, 1});
    EXPECT_FLOAT_EQ(ray.origin.x, 1.0f);
    EXPECT_FLOAT_EQ(ray.direction.y, 1.0f);
    const Vector4 p = ray.pointAt(2.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.w, 1.0f);
}

}  // namespace
