// render/trace: the scene as the walks see it (the tree or its flat copy),
// and the packet walks of closest hits and shadow rays.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Maths.h"
#include "core/Ray.h"
#include "material/Material.h"
#include "render/simd/SimdTarget.h"
#include "render/trace/ClosestPacket.h"
#include "render/trace/ObjectBlocks.h"
#include "render/trace/ShadowPacket.h"
#include "scene/HitRecord.h"
#include "scene/Plane.h"
#include "scene/SceneObject.h"
#include "scene/Sphere.h"
#include "scene/World.h"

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

    struct Hit {
        Node node = none;
        float distance = 0.0f;
    };

    using OriginTerms = BlockOriginTerms;

    // The packet walks of the widest target this processor has, until told otherwise.
    FlatScene();

    // The packet walks built for `target`, which this processor must run.
    void setSimdTarget(SimdTarget target);

    // Copies the whole tree `member` belongs to, from its topmost ancestor
    // down: a ray that leaves an object goes on into the object's parent, as
    // in the tree itself, whichever object the walks start from.
    void build(const SceneObject& member);

    // The entry of an object of the tree, or none.
    Node find(const SceneObject* object) const;
    // The number of entries: nodes run from 0 to size() - 1.
    Node size() const { return static_cast<Node>(entries.size()); }

    const SceneObject* object(Node node) const { return entries[node].object; }
    // The material's coefficients at (u, v): copied at the build where they
    // are the same everywhere, which spares the shader four virtual calls.
    ShadingCoefficients shadingCoefficients(Node node, float u, float v) const {
        const Entry& entry = entries[node];
        return entry.fixedCoefficients ? entry.coefficients
                                       : entry.object->material->getShadingCoefficients(u, v);
    }
    Node parent(Node node) const { return entries[node].parent; }
    // How the lane shader works out a hit on the node: a plane, a ball with
    // or without texture coordinates (see hitAt), or one at a time as here.
    enum class LaneSurface : std::uint8_t { Plane, Sphere, UniformSphere, Other };
    // Kept with the entry: a switch on the kind mispredicts where kinds alternate.
    LaneSurface laneSurface(Node node) const { return entries[node].laneSurface; }
    float refractiveIndex(Node node) const { return entries[node].refractiveIndex; }

    // What the lane shader gathers of each entry's own surface, field by
    // field, each field's values by node: its position and size, a plane's
    // equation and axes (0 for other kinds), the material's coefficients
    // where they are fixed.
    enum LaneField : std::uint32_t {
        PositionX,
        PositionY,
        PositionZ,
        PositionW,
        Size,
        EquationX,
        EquationY,
        EquationZ,
        AxisUX,
        AxisUY,
        AxisUZ,
        AxisVX,
        AxisVY,
        AxisVZ,
        Emission,
        Diffuse,
        Reflection,
        Transmission,
        laneFieldCount
    };
    const float* laneField(LaneField field) const {
        return laneFields_.data() + std::size_t{field} * laneFieldStride_;
    }
    // Each field of a scene of at most this many entries fits one table of
    // 16, whose values the lanes take in one permutation rather than a load
    // per lane.
    static constexpr std::uint32_t smallLaneTable = 16;
    bool hasSmallLaneTable() const { return entries.size() <= smallLaneTable; }
    bool fixedCoefficients(Node node) const { return entries[node].fixedCoefficients; }
    Node firstChild(Node node) const { return entries[node].firstChild; }

    // A medium the lane shader walks shadow rays through a lane each: a world
    // (whose own surface lies at World::hitDistance) with a family of at
    // most `maxChildren` children, whose blocks go into `blocks`.
    bool laneWalkedWorld(Node medium, std::uint32_t maxChildren, FamilyBlocks& blocks) const {
        const Entry& entry = entries[medium];
        if (entry.kind != Kind::World || entry.family == none || entry.childCount > maxChildren) {
            return false;
        }
        blocks = blocksOf(families[entry.family]);
        return true;
    }
    // What passes along a shadow ray of such a medium up to `limit`, given the
    // children it crosses (a bit per place in the family) and where (by
    // place): the rest of transmittances' work for one ray.
    Color4 transmittanceThrough(Node medium, const Ray& ray, float limit, std::uint64_t crossed,
                                const float* distances) const;

    // Terms for rays from `origin` through `medium`; also for a medium whose
    // children are not blocked, where they are simply not used.
    void prepareOrigin(Node medium, const Vector4& origin, OriginTerms& terms) const;

    // The nearest of the medium's own surface and its direct children's.
    // `terms`, when given, were prepared for this medium and the ray's origin.
    Hit closestHit(Node medium, const Ray& ray, const OriginTerms* terms = nullptr) const;
    // closestHit(medium, ray with directions[i], &terms) into out[i] for each of
    // `count` (at most closestPacketSize) unit directions from ray's origin,
    // which `terms` were prepared for: the camera rays of a row, walked together.
    void closestHits(Node medium, Ray ray, const Vector4* directions, std::uint32_t count,
                     const OriginTerms& terms, Hit* out) const;
    // Inline with the kinds' own, so that the record reaches the shader in
    // registers: written field by field and read back whole, it stalled the
    // loads that read it. A ball of a uniform surface has no coordinates (0, 0).
    HitRecord hitAt(Node node, const Ray& ray, float distance) const;
    Color4 transmittance(Node node, const Ray& ray, float maxDistance,
                         const OriginTerms* terms = nullptr) const;
    // transmittance(medium, `from` with rays.direction(i), rays.limit[i], &terms)
    // into out[i] for each active ray of the packet, which leave the origin
    // `terms` were prepared for: the shadow rays of one point, walked together.
    void transmittances(Node medium, const Ray& from, const ShadowRays& rays,
                        const OriginTerms& terms, Color4* out) const;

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
        // A material that answers the same everywhere on the surface, so that
        // a shadow ray's filter needs no texture coordinates (and no hit record).
        bool uniformSurface = false;
        // A material of a kind whose coefficients do not vary over the
        // surface, and those coefficients.
        bool fixedCoefficients = false;
        ShadingCoefficients coefficients{};
        LaneSurface laneSurface = LaneSurface::Other;
        // The object's own, kept here: a refracted ray reads two, and the
        // object is one more load away.
        float refractiveIndex = 1.0f;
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

    // The family's blocks as the packet walks take them.
    FamilyBlocks blocksOf(const Family& family) const {
        return {sphereBlocks.data() + family.firstSphereBlock, family.sphereBlockCount,
                planeBlocks.data() + family.firstPlaneBlock, family.planeBlockCount};
    }

    void buildFamily(Entry& entry);
    void fillOriginTerms(const Family& family, const Vector4& origin, OriginTerms& terms) const;
    // `given` when the caller prepared it, else `own`, filled for the ray.
    const OriginTerms* termsFor(const Family& family, const Ray& ray, const OriginTerms* given,
                                OriginTerms& own) const;
    Hit closestChild(const Entry& entry, const Ray& ray, const OriginTerms* terms) const;
    Color4 childrenTransmittance(const Entry& entry, const Ray& ray, float maxDistance,
                                 const OriginTerms* terms) const;
    bool surfaceFilter(Node node, const Ray& ray, float distance, Color4& filter) const;
    // The product of the filters of the children crossed, in list order.
    Color4 crossedProduct(const Entry& entry, const Ray& ray, std::uint64_t crossed,
                          const float* distances) const;

    std::vector<Entry> entries;
    std::vector<float> laneFields_;
    std::size_t laneFieldStride_ = 0;
    std::vector<Family> families;
    std::vector<SphereBlock> sphereBlocks;
    std::vector<PlaneBlock> planeBlocks;
    ShadowPacketWalk shadowWalk;
    ClosestPacketWalk closestWalk;
};

inline HitRecord FlatScene::hitAt(Node node, const Ray& ray, float distance) const {
    const Entry& entry = entries[node];
    switch (entry.kind) {
    case Kind::World: return static_cast<const World*>(entry.object)->hitAt(ray, distance);
    case Kind::Sphere: {
        // The glass ball's are more than half of a frame's hits on balls.
        const Sphere* sphere = static_cast<const Sphere*>(entry.object);
        return entry.uniformSurface ? sphere->surfaceAt(ray, distance)
                                    : sphere->hitAt(ray, distance);
    }
    case Kind::Plane: return static_cast<const Plane*>(entry.object)->hitAt(ray, distance);
    case Kind::Other: break;
    }
    return entry.object->hitAt(ray, distance);
}
