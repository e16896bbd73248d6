#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "material/Material.h"
#include "render/frame/Renderer.h"
#include "scene/LightList.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/World.h"

namespace {

struct Coefficients {
    Color4 color{1, 1, 1, 1};
    float diffuse = 0;
    float emission = 0;
    float reflection = 0;
    float transmission = 0;
};

std::unique_ptr<PlainMaterial> makeMaterial(const Coefficients& c) {
    return std::make_unique<PlainMaterial>(Vector2{}, c.color, 0.0f, c.diffuse, 0.0f, 0.0f,
                                           c.emission, c.reflection, c.transmission);
}

// A world with a black background, owning the materials of its objects.
class ShaderScene : public ::testing::Test {
protected:
    ShaderScene() : renderer(64, 48, 1.0f) {
        background = makeMaterial({});
        world = std::make_unique<World>(background.get(), 1.0f);
    }

    Material* material(const Coefficients& c) {
        materials.push_back(makeMaterial(c));
        return materials.back().get();
    }

    template <typename T, typename... Args>
    T* add(Args&&... args) {
        return static_cast<T*>(
            world->addChild(std::make_unique<T>(std::forward<Args>(args)...), true));
    }

    Plane* addFloor(const Coefficients& c, float z = 0.0f) {
        return add<Plane>(Vector4{0, 0, z, 1}, Vector4{1, 0, 0, 0}, Vector4{0, 1, 0, 0},
                          material(c), 1.0f);
    }

    void addLight(Vector4 position, Color4 color) {
        lights.append(std::make_unique<Light>(position, color, 0.0f, 0.001f, 0.00005f));
    }

    SampleRecord trace(const Ray& ray) {
        SampleRecord sample;
        counters = {};
        renderer.trace(ray, *world, lights, sample, counters);
        return sample;
    }

    Renderer renderer;
    std::unique_ptr<Material> background;
    std::vector<std::unique_ptr<Material>> materials;
    std::unique_ptr<World> world;
    LightList lights;
    RayCounters counters;
};

const Ray straightDown({0, 0, 10, 1}, {0, 0, -1, 0}, 1, 1.0f);

TEST_F(ShaderScene, DepthAndWeightCutOffsClearTheSample) {
    addFloor({.emission = 1});
    struct Case {
        std::uint32_t depth;
        float weight;
        bool traced;
    };
    for (const Case& c : {Case{4, 1.0f, false}, Case{3, 1.0f, true}, Case{1, 0.0099f, false},
                          Case{1, 0.01f, true}}) {
        SampleRecord sample;
        sample.color = {5, 5, 5, 5};
        sample.object = world.get();
        sample.secondaryColor = {5, 5, 5, 5};
        sample.secondaryObject = world.get();
        const Ray ray({0, 0, 10, 1}, {0, 0, -1, 0}, c.depth, c.weight);
        EXPECT_EQ(renderer.trace(ray, *world, lights, sample), c.traced);
        EXPECT_EQ(sample.object != nullptr, c.traced);
        EXPECT_EQ(sample.color.r, c.traced ? 1.0f : 0.0f);
        EXPECT_EQ(sample.secondaryColor.g, 0.0f);
        EXPECT_EQ(sample.secondaryObject, nullptr);
    }
}

TEST_F(ShaderScene, EmissionOnlyIgnoresTheLights) {
    Plane* floor = addFloor({.emission = 2});
    addLight({0, 0, 50, 1}, {1.5f, 1, 1, 1});
    const SampleRecord s = trace(straightDown);
    EXPECT_EQ(s.object, floor);
    EXPECT_EQ(s.color.r, 2.0f);
    EXPECT_EQ(s.color.g, 2.0f);
    EXPECT_EQ(s.color.b, 2.0f);
    EXPECT_EQ(s.secondaryObject, nullptr);
    EXPECT_EQ(counters.shadowRays, 0u);
}

TEST_F(ShaderScene, HeadOnLightAddsColourTimesAttenuation) {
    addFloor({.diffuse = 1, .emission = 0.25f});
    addLight({0, 0, 50, 1}, {1.5f, 1, 1, 1});
    const SampleRecord s = trace(straightDown);
    const float a = 1.0f / ((50.0f * 0.00005f + 0.001f) * 50.0f);
    EXPECT_FLOAT_EQ(s.color.r, 0.25f + 1.5f * a);
    EXPECT_FLOAT_EQ(s.color.g, 0.25f + a);
    EXPECT_FLOAT_EQ(s.color.b, 0.25f + a);
    EXPECT_FLOAT_EQ(s.u, 0.0f);
    EXPECT_EQ(counters.shadowRays, 1u);
}

TEST_F(ShaderScene, LightBehindTheSurfaceCastsNoShadowRay) {
    addFloor({.diffuse = 1, .emission = 0.25f});
    addLight({0, 0, -50, 1}, {1, 1, 1, 1});
    addLight({40, 0, 0, 1}, {1, 1, 1, 1});  // in the surface's plane: not in front either
    const SampleRecord s = trace(straightDown);
    EXPECT_EQ(s.color.r, 0.25f);
    EXPECT_EQ(counters.shadowRays, 0u);
}

// More lights than the shader takes at once, one of them behind the surface
// and one of a kind with its own fall-off: each adds, in the list's order,
// exactly what the one-light rule gives.
TEST_F(ShaderScene, EveryLightAddsItsShareInTheListsOrder) {
    struct OwnFalloff : Light {
        using Light::Light;
        float attenuation(float d) const override { return 0.75f / d; }
    };
    addFloor({.diffuse = 0.8f, .emission = 0.125f});
    const Vector4 positions[] = {{30, 0, 50, 1},  {-20, 10, 40, 1}, {0, 0, -30, 1},
                                 {5, -40, 25, 1}, {0, 25, 60, 1},   {-7, -3, 9, 1}};
    for (int i = 0; i < 6; ++i) {
        const Color4 color{0.3f + 0.1f * i, 1.0f - 0.1f * i, 0.5f, 1};
        if (i == 3) {
            lights.append(
                std::make_unique<OwnFalloff>(positions[i], color, 0.0f, 0.001f, 0.00005f));
        } else {
            addLight(positions[i], color);
        }
    }
    const SampleRecord s = trace(straightDown);
    // The floor point is the origin and its normal +z.
    Color4 expected{0.125f, 0.125f, 0.125f, 0};
    for (const Light* light : lights) {
        const Vector4 L = light->position - Vector4{0, 0, 0, 1};
        const float c = L.z;
        if (!(c > 0.0f)) continue;
        const float d = length4(L);
        const float f = 0.8f * c / d;
        const float a = light->attenuation(d);
        expected.r += light->color.r * (1.0f * f * a);
        expected.g += light->color.g * (1.0f * f * a);
        expected.b += light->color.b * (1.0f * f * a);
    }
    EXPECT_EQ(s.color.r, expected.r);
    EXPECT_EQ(s.color.g, expected.g);
    EXPECT_EQ(s.color.b, expected.b);
    EXPECT_EQ(counters.shadowRays, 5u);
}

TEST_F(ShaderScene, ShadowsAreOpaqueOrColoured) {
    struct Case {
        Coefficients blocker;
        Color4 passed;
    };
    const Case cases[] = {
        {{.color = {1, 1, 1, 1}, .transmission = 0}, {0, 0, 0, 0}},
        {{.color = {1, 0.5f, 0.25f, 1}, .transmission = 0.8f}, {0.8f, 0.4f, 0.2f, 0}},
        // Less than 0.01 in sum passes: the light adds nothing.
        {{.color = {0.003f, 0.003f, 0.003f, 1}, .transmission = 1}, {0, 0, 0, 0}},
        {{.color = {0.005f, 0.003f, 0.003f, 1}, .transmission = 1}, {0.005f, 0.003f, 0.003f, 0}},
    };
    addLight({0, 0, 50, 1}, {1, 1, 1, 1});
    // The shaded point (0, 1, 0) sees the light past a ball that every shadow ray crosses.
    const Vector4 L{0, -1, 50, 0};
    const float d = length4(L);
    const float unshadowed = (dot3({0, 0, 1, 0}, L) / d) / ((d * 0.00005f + 0.001f) * d);
    for (const Case& c : cases) {
        world = std::make_unique<World>(background.get(), 1.0f);
        addFloor({.diffuse = 1});
        add<Sphere>(Vector4{0, 0, 25, 1}, 5.0f, material(c.blocker), 1.5f);
        const SampleRecord s = trace(Ray({0, 1, 0.5f, 1}, {0, 0, -1, 0}, 1, 1.0f));
        EXPECT_NEAR(s.color.r, c.passed.r * unshadowed, 1e-6f);
        EXPECT_NEAR(s.color.g, c.passed.g * unshadowed, 1e-6f);
        EXPECT_NEAR(s.color.b, c.passed.b * unshadowed, 1e-6f);
        EXPECT_EQ(counters.shadowRays, 1u);
    }
}

// A light whose position has w other than 1 is not a point the shaded point
// shares w with: its shadow ray takes the direction a ray aimed at the
// vector from the point to it takes (Ray::setDirection reads that vector,
// of w = 1 here, as a point), not that vector scaled to length 1. From the
// floor point (0, 1, 0) toward (0, 0, 100, 2) the two cross z = 50 at y = 0
// and y = 0.5, so a small ball at one of them shadows it and at the other
// does not.
TEST_F(ShaderScene, ShadowRayTowardALightOfAnotherWTakesTheAimedDirection) {
    struct Case {
        float ballY;
        bool lit;
    };
    addLight({0, 0, 100, 2}, {1, 1, 1, 1});
    for (const Case c : {Case{0.0f, false}, Case{0.5f, true}}) {
        world = std::make_unique<World>(background.get(), 1.0f);
        addFloor({.diffuse = 1});
        add<Sphere>(Vector4{0, c.ballY, 50, 1}, 0.2f, material({}), 1.5f);
        const SampleRecord s = trace(Ray({0, 1, 0.5f, 1}, {0, 0, -1, 0}, 1, 1.0f));
        EXPECT_EQ(counters.shadowRays, 1u) << c.ballY;
        EXPECT_EQ(s.color.r > 0.0f, c.lit) << c.ballY;
    }
}

TEST_F(ShaderScene, MirrorPutsTheReflectedSurfaceIntoTheSecondarySlot) {
    Plane* mirror = addFloor({.reflection = 0.5f});
    Plane* ceiling = add<Plane>(Vector4{0, 0, 100, 1}, Vector4{-1, 0, 0, 0}, Vector4{0, 1, 0, 0},
                                material({.emission = 1}), 1.0f);
    const SampleRecord s = trace(Ray({0, 0, 50, 1}, {1, 0, -1, 0}, 1, 1.0f));
    EXPECT_EQ(s.object, mirror);
    EXPECT_EQ(s.color.r, 0.0f);
    EXPECT_EQ(s.secondaryObject, ceiling);
    EXPECT_FLOAT_EQ(s.secondaryColor.r, 0.5f);
    EXPECT_FLOAT_EQ(s.secondaryColor.b, 0.5f);
    // The ceiling's u axis is -x; the reflected ray meets it 150 along x.
    EXPECT_NEAR(s.secondaryU, -150.0f, 1e-3f);
    EXPECT_EQ(counters.reflectedRays, 1u);
}

TEST_F(ShaderScene, ReflectionOfAReflectionFoldsAsAProduct) {
    // Floor and ceiling mirrors; the third bounce is cut by the depth limit, so
    // the chain is: floor, ceiling, floor.
    Plane* floor = addFloor({.emission = 0.2f, .reflection = 0.5f});
    add<Plane>(Vector4{0, 0, 100, 1}, Vector4{-1, 0, 0, 0}, Vector4{0, 1, 0, 0},
               material({.color = {0.8f, 0.6f, 0.4f, 1}, .emission = 0.3f, .reflection = 0.5f}),
               1.0f);
    renderer.setMaxDepth(3);
    const SampleRecord s = trace(Ray({0, 0, 50, 1}, {1, 0, -1, 0}, 1, 1.0f));
    EXPECT_EQ(s.object, floor);
    EXPECT_FLOAT_EQ(s.color.r, 0.2f);
    EXPECT_EQ(s.secondaryObject, floor);
    EXPECT_NEAR(s.secondaryU, 250.0f, 1e-3f);
    // (0.5 x 0.3) x ceiling colour x (0.5 x 0.2)
    EXPECT_FLOAT_EQ(s.secondaryColor.r, 0.15f * 0.8f * 0.1f);
    EXPECT_FLOAT_EQ(s.secondaryColor.g, 0.15f * 0.6f * 0.1f);
    EXPECT_FLOAT_EQ(s.secondaryColor.b, 0.15f * 0.4f * 0.1f);
}

TEST_F(ShaderScene, WeightEndsAChainOfReflections) {
    // Two mirrors of reflection 0.2 facing each other and depth to spare: the
    // reflected rays weigh 0.2 and 0.04 and are traced; the next, 0.008, is not.
    addFloor({.reflection = 0.2f});
    add<Plane>(Vector4{0, 0, 100, 1}, Vector4{-1, 0, 0, 0}, Vector4{0, 1, 0, 0},
               material({.reflection = 0.2f}), 1.0f);
    renderer.setMaxDepth(16);
    trace(Ray({0, 0, 50, 1}, {1, 0, -1, 0}, 1, 1.0f));
    EXPECT_EQ(counters.cameraRays, 1u);
    EXPECT_EQ(counters.reflectedRays, 2u);
}

TEST_F(ShaderScene, RefractionThroughABallAddsItsLightIntoColour) {
    for (float reflection : {0.0f, 0.5f}) {
        world = std::make_unique<World>(background.get(), 1.0f);
        // One wall behind the ball for the refraction, one behind the camera for the reflection.
        Plane* behind = add<Plane>(Vector4{0, 0, -100, 1}, Vector4{1, 0, 0, 0}, Vector4{0, 1, 0, 0},
                                   material({.emission = 1}), 1.0f);
        add<Plane>(Vector4{0, 0, 100, 1}, Vector4{-1, 0, 0, 0}, Vector4{0, 1, 0, 0},
                   material({.emission = 3}), 1.0f);
        Sphere* ball = add<Sphere>(Vector4{0, 0, 0, 1}, 10.0f,
                                   material({.color = {0.5f, 0.5f, 0.5f, 1},
                                             .emission = 0.1f,
                                             .reflection = reflection,
                                             .transmission = 0.9f}),
                                   1.5f);
        const SampleRecord s = trace(Ray({0, 0, 50, 1}, {0, 0, -1, 0}, 1, 1.0f));
        EXPECT_EQ(s.object, ball);
        EXPECT_EQ(s.secondaryObject, behind) << "refraction replaces reflection";
        EXPECT_FLOAT_EQ(s.color.r, 0.1f + 0.1f * 0.5f * 0.9f);
        EXPECT_FLOAT_EQ(s.secondaryColor.r, 1.0f * 0.9f * 0.5f * 0.9f);
        EXPECT_EQ(counters.refractedRays, 2u);
    }
}

TEST_F(ShaderScene, RefractionBendsInAndOutOfTheBall) {
    Plane* screenPlane = add<Plane>(Vector4{0, 0, -100, 1}, Vector4{1, 0, 0, 0},
                                    Vector4{0, 1, 0, 0}, material({.emission = 1}), 1.0f);
    add<Sphere>(Vector4{0, 0, 0, 1}, 10.0f, material({.transmission = 1}), 1.5f);
    const Ray ray({5, 0, 50, 1}, {0, 0, -1, 0}, 1, 1.0f);
    const SampleRecord s = trace(ray);
    ASSERT_EQ(s.secondaryObject, screenPlane);

    // The same path in double precision: entering with eta 1/1.5, leaving with 1.5.
    auto refract = [](const double d[3], const double n[3], double eta, double out[3]) {
        const double k = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
        double len = 0;
        for (int i = 0; i < 3; ++i) {
            out[i] = k * n[i] + eta * (d[i] - k * n[i]);
            len += out[i] * out[i];
        }
        for (int i = 0; i < 3; ++i) out[i] /= std::sqrt(len);
    };
    auto exitOf = [](const double p[3], const double d[3], double out[3]) {
        const double b = -(p[0] * d[0] + p[1] * d[1] + p[2] * d[2]);
        const double h = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - b * b;
        const double t = b + std::sqrt(100.0 - h);
        for (int i = 0; i < 3; ++i) out[i] = p[i] + t * d[i];
    };
    const double entry[3] = {5, 0, std::sqrt(75.0)};
    const double d0[3] = {0, 0, -1};
    const double n0[3] = {0.5, 0, std::sqrt(75.0) / 10};
    double d1[3], exitPoint[3], d2[3];
    refract(d0, n0, 1 / 1.5, d1);
    exitOf(entry, d1, exitPoint);
    const double n1[3] = {exitPoint[0] / 10, exitPoint[1] / 10, exitPoint[2] / 10};
    refract(d1, n1, 1.5, d2);
    const double t = (-100 - exitPoint[2]) / d2[2];
    EXPECT_NEAR(s.secondaryU, exitPoint[0] + t * d2[0], 0.01);
    EXPECT_LT(s.secondaryU, -5.0f);  // bent across the axis
}

TEST_F(ShaderScene, RefractionAtTheWorldItselfIsSkipped) {
    background = makeMaterial({.emission = 1, .transmission = 1});
    world = std::make_unique<World>(background.get(), 1.0f);
    const SampleRecord s = trace(straightDown);
    EXPECT_EQ(s.object, world.get());
    EXPECT_EQ(s.secondaryObject, nullptr);
    EXPECT_EQ(counters.refractedRays, 0u);
}

TEST_F(ShaderScene, DepthLimitEndsAChainOfRefractions) {
    for (int i = 1; i <= 10; ++i) {
        add<Sphere>(Vector4{10.0f * i, 0, 0, 1}, 3.0f, material({.transmission = 0.95f}), 1.5f);
    }
    renderer.setMaxDepth(16);
    trace(Ray({0, 0, 0, 1}, {1, 0, 0, 0}, 1, 1.0f));
    // Depths 2 to 16; 0.95^15 is still well above the weight threshold.
    EXPECT_EQ(counters.refractedRays, 15u);
}

// A single-precision hit point can lie just inside the ball; its shadow ray
// must still not meet the ball's own surface anywhere on the lit side.
TEST_F(ShaderScene, LitSphereDoesNotShadowItself) {
    Sphere* ball = add<Sphere>(Vector4{18.5f, -32, 32, 1}, 32.5f, material({.diffuse = 1}), 1.5f);
    const Vector4 lightPosition{230, -230, 228, 1};
    addLight(lightPosition, {0, 1.5f, 0, 1});
    const Vector4 eye{230, 10, 152, 1};
    int lit = 0;
    int shadowed = 0;
    for (int i = 0; i < 400; ++i) {
        for (int j = 0; j < 400; ++j) {
            const Vector4 target{18.5f + (i - 200) * 0.17f, -32.0f, 32.0f + (j - 200) * 0.17f, 1};
            const SampleRecord s = trace(Ray(eye, target, 1, 1.0f));
            if (s.object != ball) continue;
            const Ray ray(eye, target, 1, 1.0f);
            const HitRecord hit = ball->hitAt(ray, ball->intersect(ray));
            if (dot3(hit.normal, lightPosition - hit.point) <= 0.0f) continue;
            ++lit;
            if (s.color.g == 0.0f) ++shadowed;
        }
    }
    EXPECT_GT(lit, 10000);
    EXPECT_EQ(shadowed, 0);
}

}  // namespace
