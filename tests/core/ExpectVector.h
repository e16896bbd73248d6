#pragma once

#include <gtest/gtest.h>

#include "core/Maths.h"

// All four components, to a few ulps, or within `tolerance` when one is given.
inline void expectVector(const Vector4& actual, const Vector4& expected, float tolerance = 0.0f) {
    const float a[4] = {actual.x, actual.y, actual.z, actual.w};
    const float e[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < 4; ++i) {
        if (tolerance == 0.0f) {
            EXPECT_FLOAT_EQ(a[i], e[i]) << "component " << i;
        } else {
            EXPECT_NEAR(a[i], e[i], tolerance) << "component " << i;
        }
    }
}
