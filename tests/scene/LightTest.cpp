/*
 * Checks the list that owns a scene's lights and the light's own falloff and geometry. The list is
 * walked either by its built-in cursor, which first resets and next advances, or by iterators;
 * both give the order of appending.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/LightList.h"

namespace {

std::unique_ptr<Light> makeLight(float x) {
    return std::make_unique<Light>(Vector4{x, 0, 0, 1}, Color4{1, 1, 1, 1}, 0.0f, 0.001f, 0.00005f);
}

TEST(LightList, EmptyListYieldsNothing) {
    LightList lights;
    EXPECT_EQ(lights.first(), nullptr);
    EXPECT_EQ(lights.next(), nullptr);
    EXPECT_EQ(lights.next(), nullptr);
    EXPECT_TRUE(lights.begin() == lights.end());
}

TEST(LightList, VisitsInAppendOrder) {
    LightList lights;
    Light* a = lights.append(makeLight(1));
    Light* b = lights.append(makeLight(2));
    Light* c = lights.append(makeLight(3));
    EXPECT_EQ(lights.first(), a);
    EXPECT_EQ(lights.next(), b);
    EXPECT_EQ(lights.next(), c);
    EXPECT_EQ(lights.next(), nullptr);
    EXPECT_EQ(lights.next(), nullptr);
    const std::vector<const Light*> walked(lights.begin(), lights.end());
    EXPECT_EQ(walked, (std::vector<const Light*>{a, b, c}));
}

// next is called here without first: the cursor already stands on light 1, so the step reaches
// light 2, or null when there is no other.
TEST(LightList, FirstAppendPutsTheCursorOnTheLight) {
    LightList lights;
    lights.append(makeLight(1));
    Light* second = lights.append(makeLight(2));
    // Appending more leaves the cursor on the first light.
    EXPECT_EQ(lights.next(), second);

    LightList single;
    single.append(makeLight(1));
    EXPECT_EQ(single.next(), nullptr);
}

TEST(Light, AttenuationAndVectorFrom) {
    const Light light({0, 0, 230, 1}, {1.5f, 1, 1, 1}, 0.0f, 0.001f, 0.00005f);
    // The last three constructor arguments are the constant, linear and quadratic terms: 0 + 0.001
    // * 100 + 0.00005 * 10000 = 0.6. With a zero constant term, distance 0 divides by zero and
    // gives infinity.
    EXPECT_FLOAT_EQ(light.attenuation(100.0f), 1.0f / 0.6f);
    EXPECT_NEAR(light.attenuation(10.0f), 66.67f, 0.01f);
    EXPECT_TRUE(std::isinf(light.attenuation(0.0f)));
    const Vector4 v = light.vectorFrom({0, 0, 30, 1});
    EXPECT_EQ(v.w, 0.0f);
    EXPECT_FLOAT_EQ(length4(v), 200.0f);
    // The ray starts at the point and runs towards the light, hence +z from 30 up to 230.
    const Ray ray = light.rayFrom({0, 0, 30, 1});
    EXPECT_FLOAT_EQ(ray.direction.z, 1.0f);
    EXPECT_EQ(ray.depth, 1u);
    EXPECT_EQ(ray.weight, 1.0f);
}

}  // namespace
