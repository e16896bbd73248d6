// The lane shader (render/shade/ShadeWave, driven by Shader::shadeCameraRays)
// against the scalar shader through the object tree, at every width: the
// same bits in every field a sample's reader looks at, and the same rays.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "material/Material.h"
#include "render/shade/LightTable.h"
#include "render/shade/ShadeWave.h"
#include "render/shade/Shader.h"
#include "render/trace/FlatScene.h"
#include "scene/Light.h"
#include "scene/LightList.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/World.h"
#include "tests/render/SimdTargets.h"
#include "tests/render/TestRoom.h"

namespace {

// Coefficients and colour that vary over the surface: neither fixed nor
// uniform, so a ball of it takes the texture coordinates' arc cosine and arc
// tangent and each lane asks the material itself.
class Stripes final : public Material {
public:
    Stripes() : Material({}, {0.8f, 0.6f, 0.4f, 1.0f}, 0.2f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f) {}
    float getDiffuse(float u, float v) const override { return band(u, v) ? 0.9f : 0.0f; }
    float getReflection(float u, float v) const override { return band(u, v) ? 0.0f : 0.4f; }
    float getEmission(float u, float) const override { return u > 0.9f ? 0.5f : 0.0f; }
    Color4 getColor(float u, float v) const override {
        return band(u, v) ? Color4{0.9f, 0.2f, 0.1f, 1.0f} : Color4{0.1f, 0.3f, 0.9f, 1.0f};
    }

private:
    static bool band(float u, float v) {
        return std::fmod(std::fabs(u * 5.0f + v * 3.0f), 1.0f) < 0.5f;
    }
};

// A light of a kind with its own fall-off.
class SoftLight final : public Light {
public:
    using Light::Light;
    float attenuation(float d) const override { return 1.0f / (1.0f + 0.004f * d); }
};

// The demo's closed room with a mirror-ish marble ball, the glass ball on
// top, a striped ball and a striped wall, a reflecting floor.
struct LaneRoom : TestRoom {
    LaneRoom() : TestRoom(Unbuilt{}) {
        Material* mirrorMarble = plain({0.8f, 0.8f, 0.75f, 1}, 0.5f, 0, 0.5f, 0);
        Material* stripes = own(std::make_unique<Stripes>());
        build({stripes, {mirrorMarble, stripes, nullptr}});
    }

    void addLights(int count) {
        const Vector4 places[] = {{0, 120, 230, 1}, {230, -230, 160, 1}, {-200, -230, 230, 1}};
        const Color4 colors[] = {{1.5f, 1, 1, 1}, {0, 1.5f, 0, 1}, {0, 0, 1.5f, 1}};
        for (int i = 0; i < count; ++i) {
            lights.append(
                std::make_unique<Light>(places[i % 3], colors[i % 3], 0.0f, 0.001f, 0.00005f));
        }
    }
};

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

// Every field a sample's reader looks at: the colours, the objects, and the
// coordinates of each object that is there.
void expectSameSample(const SampleRecord& lanes, const SampleRecord& scalar,
                      const std::string& where) {
    SCOPED_TRACE(where);
    // One slot: its light, its object and, where there is one, where it was hit.
    const auto expectSameSlot = [](const Color4& lanesColor, const Color4& scalarColor,
                                   const SceneObject* lanesObject, const SceneObject* scalarObject,
                                   Vector2 lanesAt, Vector2 scalarAt) {
        EXPECT_EQ(bitsOf(lanesColor.r), bitsOf(scalarColor.r));
        EXPECT_EQ(bitsOf(lanesColor.g), bitsOf(scalarColor.g));
        EXPECT_EQ(bitsOf(lanesColor.b), bitsOf(scalarColor.b));
        EXPECT_EQ(lanesObject, scalarObject);
        if (scalarObject != nullptr) {
            EXPECT_EQ(bitsOf(lanesAt.x), bitsOf(scalarAt.x));
            EXPECT_EQ(bitsOf(lanesAt.y), bitsOf(scalarAt.y));
        }
    };
    expectSameSlot(lanes.color, scalar.color, lanes.object, scalar.object, {lanes.u, lanes.v},
                   {scalar.u, scalar.v});
    expectSameSlot(lanes.secondaryColor, scalar.secondaryColor, lanes.secondaryObject,
                   scalar.secondaryObject, {lanes.secondaryU, lanes.secondaryV},
                   {scalar.secondaryU, scalar.secondaryV});
}

struct Case {
    const char* name;
    std::uint32_t maxDepth;
    int lights;
    // A light of another w (a direction to aim at) and one of a kind with
    // its own fall-off, beside the others.
    bool oddLights;
    // Small balls along the walls: a scene of more entries than the lanes'
    // small tables hold, and a family too large for their walks.
    bool crowded = false;
};

// Rays from `eye` toward a grid of points around `centre` (spread wide
// enough to reach several surfaces), in queues of varying length.
struct Fan {
    Vector4 eye;
    Vector4 centre;
    float spread;
    const SceneObject* medium;  // null: the world
};

class ShadeWaveTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShadeWaveTest, EveryWidthShadesAsTheScalarShader) {
    const Case& c = GetParam();
    LaneRoom room;
    room.addLights(c.lights);
    if (c.oddLights) {
        room.lights.append(std::make_unique<Light>(Vector4{0.3f, -0.2f, 0.9f, 0.0f},
                                                   Color4{0.2f, 0.2f, 0.1f, 1}, 1.0f, 0.0f, 0.0f));
        room.lights.append(std::make_unique<SoftLight>(
            Vector4{-100, 100, 200, 1}, Color4{0.5f, 0.4f, 0.3f, 1}, 0.0f, 0.0f, 0.0f));
    }
    if (c.crowded) {
        for (int i = 0; i < 10; ++i) {
            room.world->addChild(std::make_unique<Sphere>(Vector4{-200.0f + 40.0f * i, 200, 40, 1},
                                                          12.0f, room.materials[i % 7].get(), 1.2f),
                                 false);
        }
    }
    Shader shader;
    shader.setMaxDepth(c.maxDepth);
    LightTable table;
    table.build(room.lights);
    auto waves = std::make_unique<Shader::WaveNodes>();

    const std::vector<Fan> fans = {
        // The demo's camera: balls, glass, floor and walls.
        {{230, -32, 64, 1}, {0, 0, 40, 1}, 140.0f, nullptr},
        // Straight at the glass ball from above, into its refractions.
        {{40, 30, 240, 1}, {0, 0, 84, 1}, 45.0f, nullptr},
        // From inside the glass ball, whose rays have no family to walk.
        {{0, 0, 84, 1}, {100, 20, 40, 1}, 200.0f, room.glassBall},
        // Above the room looking up: straight up meets nothing but the world.
        {{0, 0, 1000, 1}, {0, 0, 2000, 1}, 0.0f, nullptr},
    };
    for (SimdTarget target : supportedSimdTargets()) {
        FlatScene flat;
        flat.setSimdTarget(target);
        flat.build(*room.world);
        int fanIndex = 0;
        for (const Fan& fan : fans) {
            const SceneObject& medium = fan.medium != nullptr ? *fan.medium : *room.world;
            const FlatScene::Node start = flat.find(&medium);
            const Ray cameraRay(fan.eye, fan.centre, 1, 1.0f);
            FlatScene::OriginTerms terms{};
            flat.prepareOrigin(start, cameraRay.origin, terms);
            std::vector<Vector4> directions;
            constexpr int grid = 13;
            for (int y = 0; y < grid; ++y) {
                for (int x = 0; x < grid; ++x) {
                    const float dx = fan.spread * (static_cast<float>(x) / (grid - 1) - 0.5f);
                    const float dy = fan.spread * (static_cast<float>(y) / (grid - 1) - 0.5f);
                    const Vector4 toward{fan.centre.x + dx, fan.centre.y + dy,
                                         fan.centre.z + 0.5f * dy, 1.0f};
                    directions.push_back(Ray(fan.eye, toward, 1, 1.0f).direction);
                }
            }
            // Queues of 16, 5, 1, 11, ... points.
            const std::uint32_t lengths[] = {16, 5, 1, 11, 16, 3};
            std::size_t first = 0;
            for (int q = 0; first < directions.size(); ++q) {
                const std::uint32_t count = std::min<std::uint32_t>(
                    lengths[q % 6], static_cast<std::uint32_t>(directions.size() - first));
                const Vector4* dirs = directions.data() + first;
                FlatScene::Hit hits[waveCapacity];
                flat.closestHits(start, cameraRay, dirs, count, terms, hits);
                // The points in the row in another order than the queue's.
                std::uint32_t xs[waveCapacity];
                for (std::uint32_t i = 0; i < count; ++i) xs[i] = 2 * (count - 1 - i);
                std::vector<SampleRecord> row(2 * waveCapacity);
                RayCounters lanes;
                shader.shadeCameraRays(flat, start, cameraRay, terms, dirs, hits, count, table,
                                       row.data(), xs, lanes, target, *waves);
                RayCounters scalar;
                for (std::uint32_t i = 0; i < count; ++i) {
                    Ray ray = cameraRay;
                    ray.direction = dirs[i];
                    SampleRecord expected;
                    shader.trace(ray, medium, room.lights, expected, scalar);
                    expectSameSample(row[xs[i]], expected,
                                     std::string(simdTargetName(target)) + " fan " +
                                         std::to_string(fanIndex) + " ray " +
                                         std::to_string(first + i));
                }
                EXPECT_EQ(lanes.cameraRays, scalar.cameraRays);
                EXPECT_EQ(lanes.shadowRays, scalar.shadowRays);
                EXPECT_EQ(lanes.reflectedRays, scalar.reflectedRays);
                EXPECT_EQ(lanes.refractedRays, scalar.refractedRays);
                first += count;
            }
            ++fanIndex;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadeWaveTest,
    ::testing::Values(Case{"DemoDepth", 16, 3, false}, Case{"OddLights", 16, 3, true},
                      Case{"NoLights", 16, 0, false},
                      // Three groups of four: more than a wave takes.
                      Case{"ManyLights", 4, 12, false}, Case{"DepthZero", 0, 3, false},
                      Case{"DepthOne", 1, 3, false}, Case{"DepthTwo", 2, 3, false},
                      Case{"Crowded", 16, 3, true, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
