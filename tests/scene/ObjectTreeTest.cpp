/*
 * Checks the tree of scene objects: child order, the nearest hit, the light let through towards a
 * point, the innermost solid around a point, and ownership. Most tests build small trees of stub
 * objects with fixed hit distances, so that each result depends on the tree walk and not on
 * geometry; the containment and default tests use real spheres. Parents own their children, while
 * materials are only pointed to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Ray.h"
#include "material/Material.h"
#include "scene/Plane.h"
#include "scene/SceneObject.h"
#include "scene/Sphere.h"
#include "scene/World.h"

namespace {

// An object met at one fixed distance by every ray, with a fixed containment
// answer; it counts how often it is asked and when it dies.
class FixedObject : public SceneObject {
public:
    FixedObject(float distance, Material* material, bool inside = false, int* deaths = nullptr)
        : SceneObject({0, 0, 0, 1}, -1.0f, material, 1.0f),
          distance(distance),
          inside(inside),
          deaths(deaths) {}
    // Runs both when a parent destroys the object and on a direct delete. The counter is not
    // owned, so it has to outlive the object.
    ~FixedObject() override {
        if (deaths != nullptr) ++*deaths;
    }

    bool contains(const Vector4&) const override { return inside; }
    float intersect(const Ray&) const override {
        ++intersectCalls;
        return distance;
    }
    // Keeps the rule of real surfaces that a distance at or below hitEpsilon is no hit; the ray
    // plays no part.
    HitRecord hitAt(const Ray&, float d) const override {
        if (d <= hitEpsilon) return {};
        HitRecord hit;
        hit.distance = d;
        hit.object = this;
        hit.hit = true;
        return hit;
    }

    float distance;
    bool inside;
    int* deaths;
    // Mutable because intersect is const. The tests read it to prove that a walk stopped before
    // reaching an object.
    mutable int intersectCalls = 0;
};

// Returns a material with every other strength at zero, so only colour and transmission can affect
// a result. Objects keep the address they are given, so the tests declare the material before the
// tree that uses it.
PlainMaterial filterMaterial(Color4 color, float transmission) {
    return PlainMaterial({0, 0}, color, 0, 0, 0, 0, 0, 0, transmission);
}

const Ray anyRay({0, 0, 0, 1}, {1, 0, 0, 0}, 1, 1.0f);

// Builds a T and hands its ownership to the parent. The pointer returned is for looking only and
// dangles once the child is removed or the parent dies.
template <typename T, typename... Args>
T* add(SceneObject& parent, bool atFront, Args&&... args) {
    return static_cast<T*>(
        parent.addChild(std::make_unique<T>(std::forward<Args>(args)...), atFront));
}

TEST(ObjectTree, AddChildOrdersFrontAndBack) {
    FixedObject root(100, nullptr);
    std::vector<const SceneObject*> expected(10);
    // The demo's pattern: planes to the back, spheres to the front.
    for (int i = 0; i < 6; ++i) expected[4 + i] = add<FixedObject>(root, false, 1.0f, nullptr);
    // Each front insertion pushes the earlier ones back, so the last sphere added comes first: i =
    // 3 lands at index 0 and i = 0 at index 3, just ahead of the planes.
    for (int i = 0; i < 4; ++i) expected[3 - i] = add<FixedObject>(root, true, 1.0f, nullptr);
    std::vector<const SceneObject*> order(root.children->begin(), root.children->end());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(root.children->count(), 10u);
    for (const SceneObject* child : order) EXPECT_EQ(child->parent, &root);
}

// The object's own distance is the one to beat, and a child must be strictly nearer to replace it:
// 4.999 beats 5, but 5 does not. Distances at or below 0.001 never take part, whether they are the
// object's or a child's.
TEST(ObjectTree, ClosestHitTiesAndThreshold) {
    struct Case {
        const char* what;
        float own;
        std::vector<float> children;
        int expected;  // -1: the object itself, -2: nothing, else the child's index
    };
    const Case cases[] = {
        {"nearest child", 10, {8, 5, 9}, 1},
        {"tie between children: the earlier wins", 10, {5, 5}, 0},
        {"child as far as the object: the object wins", 5, {5}, -1},
        {"child nearer than the object", 5, {4.999f}, 0},
        {"children at or below the threshold are ignored", 10, {0.001f, 0.0005f, -3}, -1},
        {"object at the threshold: only children count", 0.001f, {7}, 0},
        {"nothing at all", 0.0f, {0.001f}, -2},
    };
    for (const Case& c : cases) {
        FixedObject root(c.own, nullptr);
        std::vector<const SceneObject*> kids;
        for (float d : c.children) kids.push_back(add<FixedObject>(root, false, d, nullptr));
        const HitResult result = root.closestHit(anyRay);
        const SceneObject* expected = c.expected == -1   ? &root
                                      : c.expected == -2 ? nullptr
                                                         : kids[c.expected];
        EXPECT_EQ(result.object, expected) << c.what;
        if (expected == nullptr) {
            EXPECT_EQ(result.distance, 0.0f) << c.what;
        }
        // The list's cursor walk gives the same answer as the cursor-free one.
        ObjectNode* position = nullptr;
        EXPECT_EQ(root.children->closestHit(anyRay).object,
                  root.children->closestHit(anyRay, position).object);
    }
}

// The grandchild at distance 1 is nearer than the child at 50, yet the root reports the child:
// closestHit compares an object with its direct children and goes no deeper.
TEST(ObjectTree, GrandchildrenAreNotLookedAtByClosestHit) {
    FixedObject root(100, nullptr);
    auto* child = add<FixedObject>(root, false, 50.0f, nullptr);
    auto* grandchild = add<FixedObject>(*child, false, 1.0f, nullptr);
    EXPECT_EQ(root.closestHit(anyRay).object, child);
    EXPECT_EQ(child->closestHit(anyRay).object, grandchild);
}

TEST(ObjectTree, OpaqueSurfaceBlocksEvenWhenWhite) {
    PlainMaterial opaqueWhite = filterMaterial({1, 1, 1, 1}, 0.0f);
    PlainMaterial clear = filterMaterial({1, 1, 1, 1}, 1.0f);
    FixedObject root(100, &clear);
    auto* blocker = add<FixedObject>(root, false, 5.0f, &opaqueWhite);
    auto* behind = add<FixedObject>(*blocker, false, 6.0f, &clear);
    // The root's own surface lies at 100, past the limit of 50, so only the blocker counts. Its
    // colour is white, so a result of zero must come from its transmission.
    const Color4 t = root.transmittance(anyRay, 50.0f);
    EXPECT_EQ(t.r, 0.0f);
    EXPECT_EQ(t.g, 0.0f);
    EXPECT_EQ(t.b, 0.0f);
    // The blocked object's children are not visited.
    EXPECT_EQ(behind->intersectCalls, 0);
}

// Amber passes 1 * 0.8, 0.5 * 0.8 = 0.4 and 0.25 * 0.8 = 0.2 of the three channels. Two such
// surfaces in the way square each factor.
TEST(ObjectTree, FilteringObjectsMultiplyColourTimesTransmission) {
    PlainMaterial clear = filterMaterial({1, 1, 1, 1}, 1.0f);
    PlainMaterial amber = filterMaterial({1.0f, 0.5f, 0.25f, 1}, 0.8f);
    FixedObject root(100, &clear);
    add<FixedObject>(root, false, 5.0f, &amber);
    add<FixedObject>(root, false, 7.0f, &amber);
    const Color4 t = root.transmittance(anyRay, 50.0f);
    EXPECT_FLOAT_EQ(t.r, 0.8f * 0.8f);
    EXPECT_FLOAT_EQ(t.g, 0.4f * 0.4f);
    EXPECT_FLOAT_EQ(t.b, 0.2f * 0.2f);
}

TEST(ObjectTree, TransmittanceStopsBelowOnePercent) {
    PlainMaterial clear = filterMaterial({1, 1, 1, 1}, 1.0f);
    PlainMaterial dim = filterMaterial({1, 1, 1, 1}, 0.1f);
    FixedObject root(100, &clear);
    std::vector<FixedObject*> kids;
    for (int i = 0; i < 4; ++i) kids.push_back(add<FixedObject>(root, false, 5.0f + i, &dim));
    // Two entries leave 0.03 in sum and the walk goes on; the third leaves 0.003.
    const Color4 t = root.transmittance(anyRay, 50.0f);
    // Exactly zero, not the 0.001 per channel that three factors of 0.1 would leave: giving up
    // returns black. The fourth child is then never asked for its distance.
    EXPECT_EQ(t.r, 0.0f);
    EXPECT_EQ(t.g, 0.0f);
    EXPECT_EQ(t.b, 0.0f);
    EXPECT_EQ(kids[2]->intersectCalls, 1);
    EXPECT_EQ(kids[3]->intersectCalls, 0);

    // With two surfaces the walk ends before the cut-off is reached, so the small remainder of
    // 0.01 is returned as it is.
    FixedObject two(100, &clear);
    add<FixedObject>(two, false, 5.0f, &dim);
    add<FixedObject>(two, false, 6.0f, &dim);
    EXPECT_FLOAT_EQ(two.transmittance(anyRay, 50.0f).g, 0.01f);
}

TEST(ObjectTree, OnlySurfacesStrictlyBeforeMaxDistanceShade) {
    PlainMaterial clear = filterMaterial({1, 1, 1, 1}, 1.0f);
    PlainMaterial opaque = filterMaterial({1, 1, 1, 1}, 0.0f);
    struct Case {
        float distance;
        float expected;
    };
    // Both ends are exclusive: a surface at exactly 20 lies at the limit and does not shade, and
    // one at 0.001 counts as the ray's own start. In between, the opaque material blocks
    // everything.
    for (const Case& c : {Case{20.0f, 1.0f}, Case{19.999f, 0.0f}, Case{0.001f, 1.0f}}) {
        FixedObject root(100, &clear);
        add<FixedObject>(root, false, c.distance, &opaque);
        EXPECT_EQ(root.transmittance(anyRay, 20.0f).r, c.expected) << c.distance;
    }
}

TEST(ObjectTree, InnermostContaining) {
    World world(nullptr, 1.0f);
    auto* outer = add<Sphere>(world, false, Vector4{0, 0, 0, 1}, 10.0f, nullptr, 1.5f);
    auto* inner = add<Sphere>(*outer, false, Vector4{0, 0, 0, 1}, 2.0f, nullptr, 1.5f);
    auto* overlapping = add<Sphere>(world, false, Vector4{5, 0, 0, 1}, 10.0f, nullptr, 1.5f);
    // The search goes down into a containing child before settling for the object itself. At y = 5
    // both large spheres contain the point, being 5 and 7.07 from its centre, so sibling order
    // decides; at x = 14 only the second does, at distance 9.
    EXPECT_EQ(world.innermostContaining({0, 0, 0, 1}), inner);
    EXPECT_EQ(world.innermostContaining({0, 5, 0, 1}), outer);  // the earlier sibling wins
    EXPECT_EQ(world.innermostContaining({14, 0, 0, 1}), overlapping);
    EXPECT_EQ(world.innermostContaining({0, 2, 0, 1}), outer);  // inner's surface is outside it
    // The point lies on outer's surface and 11.18 from overlapping's centre, so no sphere holds it
    // and the world itself is the answer. A sphere asked about a point outside it gives null
    // instead.
    EXPECT_EQ(world.innermostContaining({0, 10, 0, 1}), &world);
    EXPECT_EQ(inner->innermostContaining({0, 5, 0, 1}), nullptr);
}

// A null material is replaced by a default one, so material can be read without a check. The
// position is divided by its w: {2, 4, 6, 2} becomes x = 1 with w = 1.
TEST(ObjectTree, DefaultMaterialAndPointPosition) {
    const Sphere sphere({2, 4, 6, 2}, 1.0f, nullptr, 1.0f);
    ASSERT_NE(sphere.material, nullptr);
    const Color4 c = sphere.material->getColor(3, 4);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(sphere.material->getAmbient(), 0.5f);
    EXPECT_EQ(sphere.material->getDiffuse(), 0.5f);
    EXPECT_EQ(sphere.material->getSpecular(), 0.5f);
    EXPECT_EQ(sphere.material->getSpecularPower(), 10.0f);
    EXPECT_EQ(sphere.material->getEmission(), 0.0f);
    EXPECT_EQ(sphere.material->getReflection(), 0.0f);
    EXPECT_EQ(sphere.material->getTransmission(), 0.0f);
    EXPECT_FLOAT_EQ(sphere.position.x, 1.0f);
    EXPECT_EQ(sphere.position.w, 1.0f);

    PlainMaterial given = filterMaterial({0.2f, 0.3f, 0.4f, 1}, 0.0f);
    const Sphere withMaterial({0, 0, 0, 1}, 1.0f, &given, 1.0f);
    EXPECT_EQ(withMaterial.material, &given);
}

TEST(ObjectTree, RemoveAndDestruction) {
    int deaths = 0;
    {
        FixedObject root(100, nullptr);
        auto* a = add<FixedObject>(root, false, 1.0f, nullptr, false, &deaths);
        auto* b = add<FixedObject>(root, false, 2.0f, nullptr, false, &deaths);
        add<FixedObject>(*b, false, 3.0f, nullptr, false, &deaths);

        FixedObject stranger(1.0f, nullptr);
        // Removing an object that is not in the list changes nothing and destroys nothing.
        root.children->remove(&stranger);
        EXPECT_EQ(root.children->count(), 2u);
        EXPECT_EQ(deaths, 0);

        // remove also destroys the child, so a must not be used after this.
        root.children->remove(a);
        EXPECT_EQ(root.children->count(), 1u);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(*root.children->begin(), b);

        // Destroying a child directly takes it out of its parent's list once.
        auto* c = add<FixedObject>(root, false, 4.0f, nullptr, false, &deaths);
        delete c;
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(root.children->count(), 1u);
    }
    // The root took b and b's child with it.
    EXPECT_EQ(deaths, 4);
}

}  // namespace
