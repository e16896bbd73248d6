/*
 * Checks the arithmetic on four-component vectors and colours, above all what happens to the
 * fourth component. A vector with w = 1 is a point and one with w = 0 a direction, so operations
 * that include w and those that ignore it are tested apart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Maths.h"
#include "tests/core/ExpectVector.h"

namespace {

TEST(Maths, NormalizeDividesByTheFourComponentLength) {
    struct Case {
        Vector4 in;
        Vector4 expected;
    };
    // The lengths are 5, 2 and 2; the last one counts w as a fourth 1.
    const Case cases[] = {
        {{3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
        {{0, -2, 0, 0}, {0, -1, 0, 0}},
        // A point is not turned into the direction to it: w takes part.
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        Vector4 v = c.in;
        normalize(v);
        expectVector(v, c.expected);
    }
}

TEST(Maths, NormalizeOfZeroIsNotFinite) {
    Vector4 v{0, 0, 0, 0};
    // The length is 0 and 0 / 0 is not a number, so callers must keep zero vectors out if they
    // need a finite result.
    normalize(v);
    EXPECT_FALSE(std::isfinite(v.x));
}

TEST(Maths, DotAndLengthForms) {
    const Vector4 a{1, 2, 3, 4};
    const Vector4 b{5, 6, 7, 8};
    // 5 + 12 + 21 = 38; the w product 32 makes it 70.
    EXPECT_FLOAT_EQ(dot3(a, b), 38.0f);
    EXPECT_FLOAT_EQ(dot4(a, b), 70.0f);
    EXPECT_FLOAT_EQ(length4({2, 3, 6, 0}), 7.0f);
    EXPECT_FLOAT_EQ(length4({0, 0, 0, 2}), 2.0f);
}

TEST(Maths, CrossIgnoresFourthComponentAndGivesADirection) {
    expectVector(cross3({1, 0, 0, 5}, {0, 1, 0, 7}), {0, 0, 1, 0});
    expectVector(cross3({0, 1, 0, 0}, {0, 0, 1, 0}), {1, 0, 0, 0});
    expectVector(cross3({0, 0, 1, 0}, {1, 0, 0, 0}), {0, 1, 0, 0});
    const Vector4 u = normalized({1, 1, 0, 0});
    const Vector4 v = normalized({-1, 1, 0, 0});
    EXPECT_FLOAT_EQ(length4(cross3(u, v)), 1.0f);
}

TEST(Maths, ToPointDividesByW) {
    expectVector(toPoint({2, 4, 6, 2}), {1, 2, 3, 1});
    expectVector(toPoint({2, 4, 6, 1}), {2, 4, 6, 1});
}

TEST(Maths, SumAndDifferenceActOnAllFourComponents) {
    const Vector4 p{5, 6, 7, 1};
    const Vector4 q{1, 2, 3, 1};
    // The difference of two points has w = 0, a direction, and adding it to a point gives a point
    // again. scale also multiplies w.
    expectVector(p - q, {4, 4, 4, 0});
    expectVector(q + (p - q), p);
    expectVector(scale({1, 2, 3, 1}, 2), {2, 4, 6, 2});
}

TEST(Maths, ColourOperationsLeaveTheFourthComponent) {
    Color4 c{0.5f, 1.0f, 2.0f, 0.25f};
    // The factor 8 for the fourth component must have no effect.
    c.modulate({2.0f, 0.5f, 0.25f, 8.0f});
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.5f);
    EXPECT_EQ(c.a, 0.25f);
    c.scale(4.0f);
    EXPECT_FLOAT_EQ(c.r, 4.0f);
    EXPECT_EQ(c.a, 0.25f);
}

}  // namespace
