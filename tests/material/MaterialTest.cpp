/*
 * Checks the plain values of a material: what the constructor stores, what the setters change and
 * what the getters answer. Each test gathers the getters' answers into one Reading, with or
 * without coordinates, and compares it field by field with an expected one.
 */
#include <gtest/gtest.h>

#include "material/Material.h"

namespace {

// Every value a getter can answer, read at (u, v) and without coordinates.
struct Reading {
    // The members stand in the order of the constructor's arguments. The readers and the expected
    // values fill them by position, so a reordering here must be made there too, or values would
    // silently change places.
    Vector2 perturbation;
    Color4 color;
    float ambient, diffuse, specular, specularPower, emission, reflection, transmission;
};

Reading readAt(const Material& m, float u, float v) {
    return {m.getPerturbation(u, v), m.getColor(u, v),      m.getAmbient(u, v),
            m.getDiffuse(u, v),      m.getSpecular(u, v),   m.getSpecularPower(u, v),
            m.getEmission(u, v),     m.getReflection(u, v), m.getTransmission(u, v)};
}

Reading readPlain(const Material& m) {
    return {m.getPerturbation(), m.getColor(),      m.getAmbient(),
            m.getDiffuse(),      m.getSpecular(),   m.getSpecularPower(),
            m.getEmission(),     m.getReflection(), m.getTransmission()};
}

// Compares exactly, which is right because the values are only stored and returned, never
// calculated. The label tells which reading failed, as the lines reported are the same for all
// callers.
void expectSame(const Reading& a, const Reading& b, const char* where) {
    EXPECT_EQ(a.perturbation.x, b.perturbation.x) << where;
    EXPECT_EQ(a.perturbation.y, b.perturbation.y) << where;
    EXPECT_EQ(a.color.r, b.color.r) << where;
    EXPECT_EQ(a.color.g, b.color.g) << where;
    EXPECT_EQ(a.color.b, b.color.b) << where;
    EXPECT_EQ(a.color.a, b.color.a) << where;
    EXPECT_EQ(a.ambient, b.ambient) << where;
    EXPECT_EQ(a.diffuse, b.diffuse) << where;
    EXPECT_EQ(a.specular, b.specular) << where;
    EXPECT_EQ(a.specularPower, b.specularPower) << where;
    EXPECT_EQ(a.emission, b.emission) << where;
    EXPECT_EQ(a.reflection, b.reflection) << where;
    EXPECT_EQ(a.transmission, b.transmission) << where;
}

TEST(Material, ConstructorSetsEveryValueAndGettersIgnoreCoordinates) {
    // The seven numbers differ, so a getter that returns its neighbour's value is caught.
    const PlainMaterial m({0.25f, -0.5f}, {0.1f, 0.2f, 0.3f, 0.4f}, 1, 2, 3, 4, 5, 6, 7);
    const Reading expected{{0.25f, -0.5f}, {0.1f, 0.2f, 0.3f, 0.4f}, 1, 2, 3, 4, 5, 6, 7};
    expectSame(readPlain(m), expected, "without coordinates");
    // Includes negative and huge coordinates, since a material without an image must give the same
    // answer everywhere.
    const float coordinates[][2] = {{0, 0}, {0.5f, 0.5f}, {-3, 7}, {1e30f, -5}, {-1e9f, 0}};
    for (const auto& [u, v] : coordinates) expectSame(readAt(m, u, v), expected, "at (u, v)");
}

TEST(Material, SettersKeepTheColoursFourthComponent) {
    PlainMaterial m({0, 0}, {0.1f, 0.2f, 0.3f, 0.4f}, 0, 0, 0, 0, 0, 0, 0);
    // The colour passed has 0.9 as its fourth component, but the 0.4 from the constructor must
    // survive. setAll below is given 0.0 and must keep the 0.4 as well, while replacing everything
    // else.
    m.setColor({0.7f, 0.8f, 0.9f, 0.9f});
    expectSame(readPlain(m), {{0, 0}, {0.7f, 0.8f, 0.9f, 0.4f}, 0, 0, 0, 0, 0, 0, 0}, "setColor");
    m.setAll({1, 2}, {0.5f, 0.6f, 0.7f, 0.0f}, 9, 8, 7, 6, 5, 4, 3);
    expectSame(readPlain(m), {{1, 2}, {0.5f, 0.6f, 0.7f, 0.4f}, 9, 8, 7, 6, 5, 4, 3}, "setAll");
}

}  // namespace
