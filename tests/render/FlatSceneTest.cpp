#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "material/Material.h"
#include "material/Texture.h"
#include "render/trace/ClosestPacket.h"
#include "render/trace/FlatScene.h"
#include "render/trace/ShadowPacket.h"
#include "render/trace/TreeScene.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/World.h"
#include "tests/TgaTestFile.h"
#include "tests/render/SimdTargets.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A plain material whose filter still changes over the surface: the flat copy
// must not take it for one that answers the same everywhere.
class StripedGlass final : public PlainMaterial {
public:
    StripedGlass() : PlainMaterial({}, {0.6f, 0.8f, 1.0f, 1}, 0, 1, 0, 0, 0, 0, 0.5f) {}
    float getTransmission(float u, float v) const override {
        return static_cast<int>(std::floor(u * 0.2f + v * 0.3f)) % 2 == 0 ? 0.9f : 0.3f;
    }
    Color4 getColor(float u, float) const override { return {0.5f + 0.01f * u, 0.7f, 0.9f, 1}; }
};

// An image whose colour changes from texel to texel, for the textured materials.
std::string checkerImage() {
    return TgaTestFile::image(16, 16,
                              [](std::uint32_t x, std::uint32_t row) {
                                  const std::uint8_t light = (x + row) % 2 == 0 ? 230 : 40;
                                  return std::array<std::uint8_t, 3>{
                                      light, static_cast<std::uint8_t>(x * 16),
                                      static_cast<std::uint8_t>(row * 16)};
                              })
        .write("checker.tga");
}

// Scenes whose children fill blocks partly and out of kind order, with twins
// at the same place (ties), a family too large for blocks and a nested one,
// in plain and textured materials, opaque and see-through; the flat copy must
// answer every ray exactly as the tree walks do.
struct Family {
    explicit Family(unsigned seed, int spheres, int planes, bool nest)
        : clear({}, {0.9f, 0.7f, 0.5f, 1}, 0, 1, 0, 0, 0, 0, 0.6f),
          opaque({}, {1, 1, 1, 1}, 0, 1, 0, 0, 0, 0, 0),
          image(checkerImage()),
          opaqueImage({}, image.c_str(), 0, 1, 0, 0, 0, 0, 0),
          clearImage({}, image.c_str(), 0, 1, 0, 0, 0, 0, 0.7f),
          world(&clear, 1.0f) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> place(-50.0f, 50.0f);
        std::bernoulli_distribution sphereFirst(0.5);
        // The plain see-through one twice: most surfaces let rays on through.
        Material* const choices[] = {&opaque, &striped, &opaqueImage, &clearImage, &clear, &clear};
        while (spheres > 0 || planes > 0) {
            const bool sphere = planes == 0 || (spheres > 0 && sphereFirst(random));
            Material* material = choices[random() % 6];
            if (sphere) {
                const Vector4 centre{place(random), place(random), place(random), 1};
                const float radius = 5.0f + place(random) * 0.05f;
                world.addChild(std::make_unique<Sphere>(centre, radius, material, 1.5f),
                               random() % 2 == 0);
                // A twin in the same place: every ray meets both at equal distances.
                if (--spheres > 0 && random() % 3 == 0) {
                    world.addChild(std::make_unique<Sphere>(centre, radius, material, 1.5f),
                                   random() % 2 == 0);
                    --spheres;
                }
            } else {
                const Vector4 axisU = normalized({place(random), place(random), place(random), 0});
                const Vector4 axisV = normalized(cross3(axisU, {0.3f, 0.9f, 0.1f, 0}));
                world.addChild(
                    std::make_unique<Plane>(Vector4{place(random), place(random), place(random), 1},
                                            axisU, axisV, material, 1.0f),
                    random() % 2 == 0);
                --planes;
            }
        }
        if (nest) {
            SceneObject* outer = world.addChild(
                std::make_unique<Sphere>(Vector4{0, 0, 0, 1}, 20.0f, &clear, 1.3f), true);
            outer->addChild(std::make_unique<Sphere>(Vector4{3, 0, 0, 1}, 4.0f, &opaque, 1.5f),
                            false);
        }
        flat.build(world);
    }

    PlainMaterial clear;
    PlainMaterial opaque;
    StripedGlass striped;
    std::string image;
    Texture opaqueImage;
    Texture clearImage;
    World world;
    FlatScene flat;
};

void expectSameAnswers(const Family& family, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    FlatScene::OriginTerms terms;
    for (int i = 0; i < 2000; ++i) {
        const Vector4 origin{spread(random), spread(random), spread(random), 1};
        const Ray ray(origin, Vector4{spread(random), spread(random), spread(random), 0}, 1, 1.0f);
        const HitResult tree = family.world.closestHit(ray);
        const FlatScene::Hit flat = family.flat.closestHit(0, ray);
        ASSERT_EQ(family.flat.object(flat.node), tree.object) << i;
        ASSERT_TRUE(sameBits(flat.distance, tree.distance)) << i;

        // Now and then exactly as far as the nearest surface, which must not shade.
        const float maxDistance = i % 4 == 0 && tree.distance < 1e29f
                                      ? tree.distance
                                      : 10.0f + std::abs(spread(random)) * 2.0f;
        const Color4 treeFilter = family.world.transmittance(ray, maxDistance);
        family.flat.prepareOrigin(0, ray.origin, terms);
        for (const Color4& flatFilter : {family.flat.transmittance(0, ray, maxDistance),
                                         family.flat.transmittance(0, ray, maxDistance, &terms)}) {
            ASSERT_TRUE(sameBits(flatFilter.r, treeFilter.r) &&
                        sameBits(flatFilter.g, treeFilter.g) &&
                        sameBits(flatFilter.b, treeFilter.b))
                << i;
        }
    }
}

// The shadow rays of one point walked together, on every target, with every
// choice of rays to walk: each walked ray's filter has the bits of its own
// walk, and the others' answers are left alone.
void expectSamePackets(Family& family, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    FlatScene::OriginTerms terms;
    const Color4 untouched{-1.0f, -2.0f, -3.0f, 0.0f};
    for (SimdTarget target : supportedSimdTargets()) {
        family.flat.setSimdTarget(target);
        for (int i = 0; i < 500; ++i) {
            const Vector4 origin{spread(random), spread(random), spread(random), 1};
            family.flat.prepareOrigin(0, origin, terms);
            std::vector<Ray> rays;
            ShadowRays packet;
            packet.active = 1 + static_cast<unsigned>(i) % 15;
            for (std::uint32_t k = 0; k < shadowPacketSize; ++k) {
                rays.emplace_back(
                    origin, Vector4{spread(random), spread(random), spread(random), 0}, 1, 1.0f);
                const Vector4 d = rays.back().direction;
                packet.x[k] = d.x;
                packet.y[k] = d.y;
                packet.z[k] = d.z;
                packet.w[k] = d.w;
                const HitResult nearest = family.world.closestHit(rays.back());
                // Now and then exactly as far as the nearest surface.
                packet.limit[k] = k == 1 && nearest.distance < 1e29f
                                      ? nearest.distance
                                      : 10.0f + std::abs(spread(random)) * 2.0f;
            }
            Color4 together[shadowPacketSize] = {untouched, untouched, untouched, untouched};
            family.flat.transmittances(0, rays[0], packet, terms, together);
            for (std::uint32_t k = 0; k < shadowPacketSize; ++k) {
                const bool walked = packet.active >> k & 1u;
                const Color4 alone =
                    walked ? family.flat.transmittance(0, rays[k], packet.limit[k]) : untouched;
                ASSERT_TRUE(sameBits(together[k].r, alone.r) && sameBits(together[k].g, alone.g) &&
                            sameBits(together[k].b, alone.b))
                    << simdTargetName(target) << " ray " << i << "." << k << " of rays "
                    << packet.active;
            }
        }
    }
}

// The camera rays of one origin walked together, on every target, in
// packets of every size up to the largest: each ray's hit is its own walk's.
void expectSameClosestPackets(Family& family, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    FlatScene::OriginTerms terms;
    for (SimdTarget target : supportedSimdTargets()) {
        family.flat.setSimdTarget(target);
        for (int i = 0; i < 200; ++i) {
            const Vector4 origin{spread(random), spread(random), spread(random), 1};
            family.flat.prepareOrigin(0, origin, terms);
            const std::uint32_t count = 1 + static_cast<std::uint32_t>(i) % closestPacketSize;
            std::vector<Vector4> directions;
            Ray ray(origin, Vector4{1, 0, 0, 0}, 1, 1.0f);
            for (std::uint32_t k = 0; k < count; ++k) {
                ray.setDirection(Vector4{spread(random), spread(random), spread(random), 0});
                directions.push_back(ray.direction);
            }
            FlatScene::Hit together[closestPacketSize];
            family.flat.closestHits(0, ray, directions.data(), count, terms, together);
            for (std::uint32_t k = 0; k < count; ++k) {
                ray.direction = directions[k];
                const FlatScene::Hit alone = family.flat.closestHit(0, ray, &terms);
                ASSERT_EQ(together[k].node, alone.node)
                    << simdTargetName(target) << " ray " << i << "." << k << " of " << count;
                ASSERT_TRUE(sameBits(together[k].distance, alone.distance))
                    << simdTargetName(target) << " ray " << i << "." << k << " of " << count;
            }
        }
    }
}

// The coefficients kept at the build are the material's own answers, and a
// kind that varies them (the striped glass) is still asked at every point.
TEST(FlatScene, ShadingCoefficientsAreTheMaterialsAnswers) {
    const Family family(3, 9, 4, true);
    int asked = 0;
    for (FlatScene::Node node = 0; node < family.flat.size(); ++node) {
        const Material& material = *family.flat.object(node)->material;
        if (&material == &family.striped) ++asked;
        // (5, 0) lies on the striped glass's other stripe.
        for (const auto& [u, v] :
             {std::pair{0.0f, 0.0f}, std::pair{5.0f, 0.0f}, std::pair{-8.0f, 6.5f}}) {
            const ShadingCoefficients kept = family.flat.shadingCoefficients(node, u, v);
            const ShadingCoefficients own = material.getShadingCoefficients(u, v);
            EXPECT_TRUE(sameBits(kept.emission, own.emission) &&
                        sameBits(kept.diffuse, own.diffuse) &&
                        sameBits(kept.reflection, own.reflection) &&
                        sameBits(kept.transmission, own.transmission))
                << node << " at " << u << ", " << v;
        }
    }
    EXPECT_GT(asked, 0);
}

TEST(FlatScene, AnswersEveryRayAsTheTreeWalksDo) {
    struct Case {
        int spheres;
        int planes;
        bool nest;
    };
    const Case cases[] = {
        {4, 6, false},  // the demo's room: one sphere block, two plane blocks
        {9, 7, false},  // partial blocks of both kinds, interleaved in the list
        {1, 0, false},   {0, 3, false},
        {40, 30, false},  // more than blocks cover: the entry-by-entry walk
        {6, 5, true},     // a child with children of its own: the entry-by-entry walk
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        Family family(seed, c.spheres, c.planes, c.nest);
        expectSameAnswers(family, seed + 100);
        expectSamePackets(family, seed + 200);
        expectSameClosestPackets(family, seed + 300);
        ++seed;
    }
}

// A ball of a plain material keeps no texture coordinates, in the flat copy
// and in the tree alike; any other ball's are its own, even one whose
// material derives from the plain one (the striped glass).
TEST(FlatScene, OnlyAPlainBallLeavesItsCoordinatesOut) {
    PlainMaterial plain({}, {1, 1, 1, 1}, 0, 1, 0, 0, 0, 0, 0);
    StripedGlass striped;
    World world(&plain, 1.0f);
    const Sphere* plainBall = static_cast<const Sphere*>(
        world.addChild(std::make_unique<Sphere>(Vector4{0, 40, 0, 1}, 10.0f, &plain, 1.5f), true));
    const Sphere* stripedBall = static_cast<const Sphere*>(world.addChild(
        std::make_unique<Sphere>(Vector4{0, -40, 0, 1}, 10.0f, &striped, 1.5f), true));
    FlatScene flat;
    flat.build(world);
    const TreeScene tree;
    // Off the axes, so that neither coordinate is 0 on its own.
    const Vector4 origin{7, 3, 30, 1};
    for (const Sphere* ball : {plainBall, stripedBall}) {
        const Ray ray(origin, ball->position - origin, 1, 1.0f);
        const float distance = ball->intersect(ray);
        ASSERT_GT(distance, hitEpsilon);
        const HitRecord own = ball->hitAt(ray, distance);
        ASSERT_TRUE(own.u != 0.0f && own.v != 0.0f);
        const HitRecord kept = ball == plainBall ? ball->surfaceAt(ray, distance) : own;
        for (const HitRecord& hit :
             {flat.hitAt(flat.find(ball), ray, distance), tree.hitAt(ball, ray, distance)}) {
            EXPECT_TRUE(hit.hit && hit.object == ball);
            EXPECT_TRUE(sameBits(hit.u, kept.u) && sameBits(hit.v, kept.v));
            EXPECT_TRUE(
                sameBits(hit.point.x, own.point.x) && sameBits(hit.point.y, own.point.y) &&
                sameBits(hit.point.z, own.point.z) && sameBits(hit.normal.x, own.normal.x) &&
                sameBits(hit.normal.y, own.normal.y) && sameBits(hit.normal.z, own.normal.z));
        }
    }
    EXPECT_EQ(plainBall->surfaceAt(Ray(origin, {0, 1, 0, 0}, 1, 1.0f), 0.0f).hit, false);
}

// Built from a child, the copy still holds the whole tree: the child's parent
// is the world's entry, as in the tree.
TEST(FlatScene, BuiltFromAChildHoldsTheWholeTree) {
    Family family(7, 3, 2, true);
    const FlatScene::Node wholeTree = family.flat.size();
    const SceneObject* child = *family.world.children->begin();
    family.flat.build(*child);
    EXPECT_EQ(family.flat.size(), wholeTree);
    const FlatScene::Node world = family.flat.find(&family.world);
    ASSERT_NE(world, FlatScene::none);
    EXPECT_EQ(family.flat.parent(family.flat.find(child)), world);
}

}  // namespace
