#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <vector>

#include "core/Ray.h"
#include "scene/HitRecord.h"
#include "core/Maths.h"
#include "scene/Plane.h"
#include "scene/SceneObject.h"
#include "scene/Sphere.h"
#include "scene/World.h"

class Material;

// A copy of an object tree laid out for the intersection loops: every object
// an entry in one array, each object's children contiguous in list order, and
// each entry knowing its kind, so the walks call the kinds' own intersection
// code directly instead of through the virtual table and the list nodes.
// Where all of an object's children are childless spheres and planes (the
// demo's room), their geometry is also kept four to a block, so that one ray
// is tested against four of them at once.
//
// The walks give exactly the tree walks' answers: the same order, the same
// ties, and per object the same IEEE operations in the same order. They change
// nothing, so any number of threads may use one copy at once. The copy is
// rebuilt from the tree at the start of every frame; that visits a handful of
// objects and, after the first frame, allocates nothing.
class FlatScene {
public:
    using Node = std::uint32_t;
    static constexpr Node none = 0xffffffffu;

    // Children a block walk can cover; larger families take the entry-by-entry walk.
    static constexpr std::uint32_t maxBlockChildren = 64;
    static constexpr std::uint32_t maxBlocks = maxBlockChildren / 4;

    struct Hit {
        Node node = none;
        float distance = 0.0f;
    };

    // The parts of the block tests of one object's children that depend only
    // on where a ray starts: worked out once for all the rays that leave one
    // point (the shadow rays of a shaded point, the camera rays of a frame).
    struct OriginTerms {
        struct SphereTerms {
            __m128 vx, vy, vz, centreDistanceSquared;
        };
        SphereTerms spheres[maxBlocks];
        __m128 planeOffsets[maxBlocks];
    };

    // Copies the whole tree `member` belongs to, from its topmost ancestor
    // down: a ray that leaves an object goes on into the object's parent, as
    // in the tree itself, whichever object the walks start from.
    void build(const SceneObject& member);

    // The entry of an object of the tree, or none.
    Node find(const SceneObject* object) const;
    // The number of entries: nodes run from 0 to size() - 1.
    Node size() const { return static_cast<Node>(entries.size()); }

    const SceneObject* object(Node node) const { return entries[node].object; }
    const Material& material(Node node) const { return *entries[node].object->material; }
    Node parent(Node node) const { return entries[node].parent; }
    float refractiveIndex(Node node) const { return entries[node].object->refractiveIndex; }

    // Terms for rays from `origin` through `medium`; also for a medium whose
    // children are not blocked, where they are simply not used.
    void prepareOrigin(Node medium, const Vector4& origin, OriginTerms& terms) const;

    // The nearest of the medium's own surface and its direct children's.
    // `terms`, when given, were prepared for this medium and the ray's origin.
    Hit closestHit(Node medium, const Ray& ray, const OriginTerms* terms = nullptr) const;
    HitRecord hitAt(Node node, const Ray& ray, float distance) const;
    Color4 transmittance(Node node, const Ray& ray, float maxDistance,
                         const OriginTerms* terms = nullptr) const;

private:
    enum class Kind : std::uint8_t { World, Sphere, Plane, Other };

    struct Entry {
        const SceneObject* object;
        Kind kind;
        Node parent;
        Node firstChild;
        std::uint32_t childCount;
        // Index into `families` when the children are blocked, else none.
        std::uint32_t family;
    };

    // Four spheres, structure of arrays; `slot` is each one's place among its
    // siblings, in increasing order; `lanes` has a bit for each lane in use.
    struct alignas(16) SphereBlock {
        float x[4], y[4], z[4], w[4], radiusSquared[4];
        std::uint32_t slot[4];
        int lanes;
    };
    // Four planes' equations.
    struct alignas(16) PlaneBlock {
        float x[4], y[4], z[4], w[4];
        std::uint32_t slot[4];
        int lanes;
    };
    struct Family {
        std::uint32_t firstSphereBlock, sphereBlockCount;
        std::uint32_t firstPlaneBlock, planeBlockCount;
    };

    float intersect(const Entry& entry, const Ray& ray) const {
        switch (entry.kind) {
            case Kind::World: return World::hitDistance;
            case Kind::Sphere: return static_cast<const Sphere*>(entry.object)->intersect(ray);
            case Kind::Plane: return static_cast<const Plane*>(entry.object)->intersect(ray);
            case Kind::Other: break;
        }
        return entry.object->intersect(ray);
    }

    void buildFamily(Entry& entry);
    void fillOriginTerms(const Family& family, const Vector4& origin, OriginTerms& terms) const;
    // `given` when the caller prepared it, else `own`, filled for the ray.
    const OriginTerms* termsFor(const Family& family, const Ray& ray, const OriginTerms* given,
                                OriginTerms& own) const;
    // Calls visit(distances, slots, lanes) for every block of the family: the
    // four distances along the ray as intersect would return them.
    template <class Visit>
    void forEachBlock(const Family& family, const Ray& ray, const OriginTerms& terms,
                      Visit&& visit) const;
    Hit closestChild(const Entry& entry, const Ray& ray, const OriginTerms* terms) const;
    Color4 childrenTransmittance(const Entry& entry, const Ray& ray, float maxDistance,
                                 const OriginTerms* terms) const;
    bool surfaceFilter(Node node, const Ray& ray, float distance, Color4& filter) const;

    std::vector<Entry> entries;
    std::vector<Family> families;
    std::vector<SphereBlock> sphereBlocks;
    std::vector<PlaneBlock> planeBlocks;
};
