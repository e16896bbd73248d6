/*
 * Flattens a tree of scene objects into one array of entries and answers two kinds of query on it:
 * the nearest surface a ray meets, and how much light passes along a ray up to a limit. `build`
 * comes first; it lays out the entries, packs suitable child lists into four-lane blocks and
 * copies values into a table of floats. A query names a medium by its node and weighs the medium's
 * own surface with its children, by blocks where it has a family and child by child otherwise.
 * Work that depends only on a ray's origin can be prepared once and shared. Entries point into the
 * scene while blocks copy its geometry, so the objects must outlive them and a moved object needs
 * another build.
 */
#include "render/trace/FlatScene.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

#include "material/BumpedTexture.h"
#include "material/Material.h"
#include "material/Texture.h"
#include "render/trace/UniformSurface.h"

// The widest walks this processor runs are picked before there is a scene, and `build` leaves them
// as they are.
FlatScene::FlatScene()
    : shadowWalk(shadowPacketWalk(widestSimdTarget())),
      closestWalk(closestPacketWalk(widestSimdTarget())) {}

// Both packet walks change together. The target must be one that simdTargetSupported accepts, as
// the walks use its instructions directly. Queries for a single ray stay on the base walks
// whatever is set here.
void FlatScene::setSimdTarget(SimdTarget target) {
    shadowWalk = shadowPacketWalk(target);
    closestWalk = closestPacketWalk(target);
}

// Any object of the tree will do as `member`, since the climb to the root makes the result the
// same.
void FlatScene::build(const SceneObject& member) {
    const SceneObject* root = &member;
    while (root->parent != nullptr) root = root->parent;
    // Node numbers from an earlier build lose their meaning here, and so do origin terms prepared
    // for its families.
    entries.clear();
    families.clear();
    sphereBlocks.clear();
    planeBlocks.clear();
    entries.push_back({root, Kind::Other, none, 0, 0, none});
    // Breadth first: when an entry is reached, its children are appended
    // together, which keeps every child list contiguous and in order.
    for (Node node = 0; node < entries.size(); ++node) {
        // The entry is indexed afresh at each use in this loop, because appending children may
        // move the array and would leave a reference dangling.
        const SceneObject* object = entries[node].object;
        // These casts also accept classes derived from Sphere, Plane or World, unlike the exact
        // type comparison made for materials below.
        entries[node].kind = dynamic_cast<const Sphere*>(object)  ? Kind::Sphere
                             : dynamic_cast<const Plane*>(object) ? Kind::Plane
                             : dynamic_cast<const World*>(object) ? Kind::World
                                                                  : Kind::Other;
        if (object->material != nullptr) {
            // Only these exact kinds are known to answer so; a class derived
            // from one may not. A plain material ignores the coordinates
            // altogether, and none of them varies its coefficients.
            const std::type_info& kind = typeid(*object->material);
            entries[node].uniformSurface = isUniformSurface(*object->material);
            if (kind == typeid(PlainMaterial) || kind == typeid(Material) ||
                kind == typeid(Texture) || kind == typeid(BumpedTexture)) {
                // Coefficients taken at (0, 0) then stand for the whole surface, which lets
                // surfaceFilter reject an opaque one before it works out the hit's coordinates.
                entries[node].fixedCoefficients = true;
                entries[node].coefficients = object->material->getShadingCoefficients(0.0f, 0.0f);
            }
        }
        // The children go to the end of the array. If the root has three children and the first of
        // them has two, the root's list starts at 1 and node 1's list starts at 4. A leaf also
        // gets a start, but its count of 0 keeps it from being read.
        entries[node].firstChild = static_cast<Node>(entries.size());
        entries[node].childCount = object->children->count();
        for (const SceneObject* child : *object->children) {
            entries.push_back({child, Kind::Other, node, 0, 0, none});
        }
    }
    // Families wait until the loop above is done, because a child's kind is set only when the loop
    // reaches it, after its parent.
    for (Entry& entry : entries) buildFamily(entry);
    // At least a table of 16 per field, so that a small scene's lookups
    // read no further.
    laneFieldStride_ = std::max<std::size_t>(entries.size(), smallLaneTable);
    // Zeros fill the padding and also the plane fields of entries that are not planes.
    laneFields_.assign(laneFieldStride_ * laneFieldCount, 0.0f);
    for (std::size_t node = 0; node < entries.size(); ++node) {
        Entry& entry = entries[node];
        // The plane test comes first, so a plane with a uniform material is still marked Plane;
        // uniformity separates balls only.
        entry.laneSurface = entry.kind == Kind::Plane    ? LaneSurface::Plane
                            : entry.kind != Kind::Sphere ? LaneSurface::Other
                            : entry.uniformSurface       ? LaneSurface::UniformSphere
                                                         : LaneSurface::Sphere;
        const SceneObject& o = *entry.object;
        entry.refractiveIndex = o.refractiveIndex;
        const auto set = [this, node](LaneField field, float value) {
            // Values of one field lie side by side for all nodes. With 5 entries the stride is 16,
            // so field 2 of node 3 is at 2 * 16 + 3 = 35.
            laneFields_[field * laneFieldStride_ + node] = value;
        };
        set(PositionX, o.position.x);
        set(PositionY, o.position.y);
        set(PositionZ, o.position.z);
        set(PositionW, o.position.w);
        set(Size, o.size);
        set(Emission, entry.coefficients.emission);
        set(Diffuse, entry.coefficients.diffuse);
        set(Reflection, entry.coefficients.reflection);
        set(Transmission, entry.coefficients.transmission);
        // The kind was set by a dynamic_cast to Plane, which is what makes the static_cast below
        // valid.
        if (entry.kind == Kind::Plane) {
            const Plane& plane = static_cast<const Plane&>(o);
            set(EquationX, plane.equation.x);
            set(EquationY, plane.equation.y);
            set(EquationZ, plane.equation.z);
            set(AxisUX, plane.axisU.x);
            set(AxisUY, plane.axisU.y);
            set(AxisUZ, plane.axisU.z);
            set(AxisVX, plane.axisV.x);
            set(AxisVY, plane.axisV.y);
            set(AxisVZ, plane.axisV.z);
        }
    }
}

// Gives an entry blocks for all of its children or for none. When it returns early the entry keeps
// no family, and queries then go through its children one at a time.
void FlatScene::buildFamily(Entry& entry) {
    // The limit matters to more than speed: a shadow walk reports crossed children as one bit per
    // slot in a 64-bit word, so slots must fit in it.
    if (entry.childCount == 0 || entry.childCount > maxBlockChildren) return;
    for (Node child = entry.firstChild; child < entry.firstChild + entry.childCount; ++child) {
        const Entry& c = entries[child];
        // A block tests just the surfaces of the children themselves, so a child with contents of
        // its own would have those contents skipped.
        if ((c.kind != Kind::Sphere && c.kind != Kind::Plane) || c.object->children->count() != 0) {
            return;
        }
    }
    // The starting indices are taken before anything is appended. Families are built one after
    // another, so each one's blocks are contiguous.
    Family family{static_cast<std::uint32_t>(sphereBlocks.size()), 0,
                  static_cast<std::uint32_t>(planeBlocks.size()), 0};
    std::uint32_t spheres = 0;
    std::uint32_t planes = 0;
    // Balls and planes fill separate blocks, and the slot remembers the place in the list. For
    // ball, plane, ball, the ball block holds slots 0 and 2 in lanes 0 and 1 with mask 0x3, and
    // the plane block holds slot 1 in lane 0.
    for (std::uint32_t slot = 0; slot < entry.childCount; ++slot) {
        const Entry& c = entries[entry.firstChild + slot];
        if (c.kind == Kind::Sphere) {
            // The first ball and then every fourth one after it opens a block. The empty braces
            // clear its mask, so lanes that are never filled stay out of the walks.
            if (spheres % 4 == 0) {
                sphereBlocks.push_back({});
                ++family.sphereBlockCount;
            }
            // Taken anew for each child, since the next push_back may move the blocks.
            SphereBlock& block = sphereBlocks.back();
            const std::uint32_t lane = spheres++ % 4;
            const SceneObject& sphere = *c.object;
            block.x[lane] = sphere.position.x;
            block.y[lane] = sphere.position.y;
            block.z[lane] = sphere.position.z;
            block.w[lane] = sphere.position.w;
            block.radiusSquared[lane] = sphere.size * sphere.size;
            block.slot[lane] = slot;
            block.lanes |= 1 << lane;
        } else {
            if (planes % 4 == 0) {
                planeBlocks.push_back({});
                ++family.planeBlockCount;
            }
            PlaneBlock& block = planeBlocks.back();
            const std::uint32_t lane = planes++ % 4;
            const Vector4& e = static_cast<const Plane*>(c.object)->equation;
            block.x[lane] = e.x;
            block.y[lane] = e.y;
            block.z[lane] = e.z;
            block.w[lane] = e.w;
            block.slot[lane] = slot;
            block.lanes |= 1 << lane;
        }
    }
    // The index is stored once the family is complete, as this is what sends queries to the
    // blocks.
    entry.family = static_cast<std::uint32_t>(families.size());
    families.push_back(family);
}

// A linear search over the entries, giving `none` for an object outside the built tree. Its cost
// grows with the scene, so a node is better kept than looked up for each ray.
FlatScene::Node FlatScene::find(const SceneObject* object) const {
    for (Node node = 0; node < entries.size(); ++node) {
        if (entries[node].object == object) return node;
    }
    return none;
}

// The lanes compute Sphere::intersect and Plane::intersect operation for
// operation, so each distance has the same bits as the scalar call; the
// origin's share of that work is done once, here.
void FlatScene::fillOriginTerms(const Family& family, const Vector4& origin,
                                OriginTerms& terms) const {
    const __m128 ox = _mm_set1_ps(origin.x), oy = _mm_set1_ps(origin.y);
    const __m128 oz = _mm_set1_ps(origin.z), ow = _mm_set1_ps(origin.w);
    for (std::uint32_t i = 0; i < family.sphereBlockCount; ++i) {
        const SphereBlock& block = sphereBlocks[family.firstSphereBlock + i];
        OriginTerms::SphereTerms& t = terms.spheres[i];
        // These aligned loads need the block arrays on 16-byte boundaries. The difference points
        // from the ray's origin to the ball's centre.
        const __m128 vx = _mm_sub_ps(_mm_load_ps(block.x), ox);
        const __m128 vy = _mm_sub_ps(_mm_load_ps(block.y), oy);
        const __m128 vz = _mm_sub_ps(_mm_load_ps(block.z), oz);
        const __m128 vw = _mm_sub_ps(_mm_load_ps(block.w), ow);
        _mm_store_ps(t.vx, vx);
        _mm_store_ps(t.vy, vy);
        _mm_store_ps(t.vz, vz);
        // The sum runs x, y, z, w from left to right. Floating-point addition is not associative,
        // so regrouping it could change the last bits and break the match with the scalar code.
        _mm_store_ps(t.centreDistanceSquared,
                     _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)),
                                           _mm_mul_ps(vz, vz)),
                                _mm_mul_ps(vw, vw)));
    }
    for (std::uint32_t i = 0; i < family.planeBlockCount; ++i) {
        const PlaneBlock& block = planeBlocks[family.firstPlaneBlock + i];
        // The plane's equation evaluated at the origin. For the plane (0, 1, 0, -2) and the origin
        // (0, 5, 0, 1) it is 5 - 2 = 3; a ray straight down then has a dot product of -1 and meets
        // the plane at 3 * (-1 / -1) = 3.
        _mm_store_ps(terms.planes[i].offsets,
                     _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(block.x), ox),
                                                      _mm_mul_ps(_mm_load_ps(block.y), oy)),
                                           _mm_mul_ps(_mm_load_ps(block.z), oz)),
                                _mm_mul_ps(_mm_load_ps(block.w), ow)));
    }
}

// Given terms are used as they are, without a check that they fit this family and the ray's
// origin. Otherwise the result points at `own`, which must live as long as the caller uses it.
const FlatScene::OriginTerms* FlatScene::termsFor(const Family& family, const Ray& ray,
                                                  const OriginTerms* given,
                                                  OriginTerms& own) const {
    if (given != nullptr) return given;
    fillOriginTerms(family, ray.origin, own);
    return &own;
}

// A medium without a family leaves `terms` untouched, which does no harm because the
// child-by-child paths do not read them. The terms fit this medium and this origin alone.
void FlatScene::prepareOrigin(Node medium, const Vector4& origin, OriginTerms& terms) const {
    const Entry& entry = entries[medium];
    if (entry.family != none) fillOriginTerms(families[entry.family], origin, terms);
}

// Looks at the direct children only; what lies inside a child is not searched.
FlatScene::Hit FlatScene::closestChild(const Entry& entry, const Ray& ray,
                                       const OriginTerms* terms) const {
    Hit nearest;
    if (entry.family != none) {
        const Family& family = families[entry.family];
        OriginTerms own;
        terms = termsFor(family, ray, terms, own);
        // The four-lane walk of a packet of one ray: the nearer wins, and of
        // two equally near the earlier in the list, as entry by entry.
        ClosestChild best;
        // The base walk has four lanes, just enough for one ray; a wider one would spend its other
        // quarters on copies of it.
        simd_sse2::closestPacketWalk(blocksOf(family), *terms, &ray.direction, 1, &best);
        if (best.slot != ClosestChild::none)
            nearest = {entry.firstChild + best.slot, best.distance};
        return nearest;
    }
    const Node end = entry.firstChild + entry.childCount;
    for (Node child = entry.firstChild; child < end; ++child) {
        const float d = intersect(entries[child], ray);
        // Strictly nearer only, so the child met first wins a tie.
        if (d > hitEpsilon && (nearest.node == none || d < nearest.distance)) {
            nearest = {child, d};
        }
    }
    return nearest;
}

// Weighs the medium's own surface, which a ray inside it meets on the way out, against the nearest
// child.
[[gnu::flatten]] FlatScene::Hit FlatScene::closestHit(Node medium, const Ray& ray,
                                                      const OriginTerms* terms) const {
    const Entry& entry = entries[medium];
    const float own = intersect(entry, ray);
    const Hit nearestChild = entry.childCount != 0 ? closestChild(entry, ray, terms) : Hit{};
    // A miss of the medium's surface and a meeting at the ray's own starting point both end here.
    // If no child was met either, the result is a Hit whose node is `none`.
    if (own <= hitEpsilon) return nearestChild;
    if (nearestChild.node == none) return {medium, own};
    // Strictly nearer, so a tie goes to the medium: with both at 5 the medium is returned, with
    // the child at 4.9 the child is.
    if (nearestChild.distance < own) return nearestChild;
    return {medium, own};
}

// `count` may not exceed closestPacketSize, the length of the local array. The rays share one
// origin, for which `terms` must have been prepared with this medium. `ray` is a copy, so its
// direction can be replaced for each ray in turn.
void FlatScene::closestHits(Node medium, Ray ray, const Vector4* directions, std::uint32_t count,
                            const OriginTerms& terms, Hit* out) const {
    const Entry& entry = entries[medium];
    if (entry.family == none) {
        for (std::uint32_t i = 0; i < count; ++i) {
            ray.direction = directions[i];
            out[i] = closestHit(medium, ray, &terms);
        }
        return;
    }
    const Family& family = families[entry.family];
    const FamilyBlocks blocks = blocksOf(family);
    ClosestChild children[closestPacketSize];
    closestWalk(blocks, terms, directions, count, children);
    // Then each ray's own surface against its nearest child, as closestHit weighs them.
    for (std::uint32_t i = 0; i < count; ++i) {
        ray.direction = directions[i];
        const float own = intersect(entry, ray);
        const Hit nearestChild =
            children[i].slot != ClosestChild::none
                ? Hit{entry.firstChild + children[i].slot, children[i].distance}
                : Hit{};
        if (own <= hitEpsilon) {
            out[i] = nearestChild;
        } else if (nearestChild.node == none || !(nearestChild.distance < own)) {
            // The negated comparison keeps a tie with the medium, as in closestHit.
            out[i] = {medium, own};
        } else {
            out[i] = nearestChild;
        }
    }
}

// The filter of one surface met at `distance`; false when the surface is
// opaque there, which blocks at once whatever lies behind it.
bool FlatScene::surfaceFilter(Node node, const Ray& ray, float distance, Color4& filter) const {
    const Entry& entry = entries[node];
    const Material& m = *entry.object->material;
    float f;
    Color4 c;
    if (entry.uniformSurface) {
        // The glass ball's: most shadow rays that cross a surface cross it,
        // and its coordinates would cost an arc cosine and an arc tangent.
        f = m.getTransmission();
        // On a false return `filter` keeps what the caller put there, and crossedProduct relies on
        // that.
        if (f == 0.0f) return false;
        c = m.getColor();
    } else {
        // An opaque surface whose coefficients are the same everywhere (the
        // marble balls', which cast most shadows) blocks without its
        // coordinates either.
        if (entry.fixedCoefficients && entry.coefficients.transmission == 0.0f) return false;
        // Coordinates are worked out only here, once the cheaper answers above have failed to
        // settle the surface.
        const HitRecord hit = hitAt(node, ray, distance);
        f = m.getTransmission(hit.u, hit.v);
        if (f == 0.0f) return false;
        c = m.getColor(hit.u, hit.v);
    }
    // The colour is scaled by the share let through: a transmission of 0.5 with the colour (1,
    // 0.8, 0.4) gives (0.5, 0.4, 0.2).
    filter = {c.r * f, c.g * f, c.b * f, 0.0f};
    return true;
}

// Multiplies the filters of the children crossed before `maxDistance`. Once the sum of the three
// channels falls below minimumRayWeight the light counts as blocked, and the rest of the list is
// not visited.
Color4 FlatScene::childrenTransmittance(const Entry& entry, const Ray& ray, float maxDistance,
                                        const OriginTerms* terms) const {
    Color4 product{1.0f, 1.0f, 1.0f, 0.0f};
    auto passThrough = [&product](const Color4& filter) {
        product.modulate(filter);
        return product.r + product.g + product.b >= minimumRayWeight;
    };
    if (entry.family != none) {
        const Family& family = families[entry.family];
        OriginTerms own;
        terms = termsFor(family, ray, terms, own);
        // A child that the ray does not cross before maxDistance passes
        // (1, 1, 1): multiplying by it changes no bit and the sum test after
        // it repeats the last one, so only the crossed ones are visited, in
        // list order.
        ShadowRays one;
        // The ray is copied to every place of the packet so that no lane loads an unset value,
        // though only ray 0 is marked active and has its crossings read.
        for (std::uint32_t i = 0; i < shadowPacketSize; ++i) {
            one.x[i] = ray.direction.x;
            one.y[i] = ray.direction.y;
            one.z[i] = ray.direction.z;
            one.w[i] = ray.direction.w;
            one.limit[i] = maxDistance;
        }
        one.active = 1;
        ShadowCrossings crossings;
        simd_sse2::shadowPacketWalk(blocksOf(family), *terms, one, &crossings);
        return crossedProduct(entry, ray, crossings.crossed, crossings.distances);
    }
    const Node end = entry.firstChild + entry.childCount;
    // Each child brings in its own children through `transmittance`, so nested contents count as
    // well. The terms are not passed on, since they describe this entry's children and not the
    // child's.
    for (Node child = entry.firstChild; child < end; ++child) {
        if (!passThrough(transmittance(child, ray, maxDistance))) return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return product;
}

Color4 FlatScene::crossedProduct(const Entry& entry, const Ray& ray, std::uint64_t crossed,
                                 const float* distances) const {
    Color4 product{1.0f, 1.0f, 1.0f, 0.0f};
    // Clearing the lowest set bit visits the slots in list order: from 0b101 slot 0 is taken, then
    // 5 & 4 leaves 0b100 for slot 2.
    for (; crossed != 0; crossed &= crossed - 1) {
        const std::uint32_t slot = static_cast<std::uint32_t>(std::countr_zero(crossed));
        // Black to begin with, so an opaque surface, for which surfaceFilter writes nothing, turns
        // the product black and its return value need not be tested.
        Color4 filter{0.0f, 0.0f, 0.0f, 0.0f};
        surfaceFilter(entry.firstChild + slot, ray, distances[slot], filter);
        product.modulate(filter);
        // Written as a negated >= to agree with passThrough in childrenTransmittance, also for a
        // NaN sum, which both treat as blocked.
        if (!(product.r + product.g + product.b >= minimumRayWeight)) {
            return {0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    return product;
}

// Results go to the places of the active rays, and the other elements of `out` are left alone.
// `from` supplies the shared origin, for which `terms` must have been prepared with this medium.
void FlatScene::transmittances(Node medium, const Ray& from, const ShadowRays& rays,
                               const OriginTerms& terms, Color4* out) const {
    const Entry& entry = entries[medium];
    Ray ray = from;
    if (entry.family == none) {
        for (unsigned active = rays.active; active != 0; active &= active - 1) {
            const int i = std::countr_zero(active);
            ray.direction = rays.direction(i);
            out[i] = transmittance(medium, ray, rays.limit[i], &terms);
        }
        return;
    }
    const Family& family = families[entry.family];
    ShadowCrossings crossings[shadowPacketSize];
    // One walk finds the crossings of all active rays; the filters are then applied ray by ray,
    // because materials are asked one hit at a time.
    shadowWalk(blocksOf(family), terms, rays, crossings);
    // Then each ray as transmittance takes it: the medium's own surface,
    // then the children crossed.
    for (unsigned active = rays.active; active != 0; active &= active - 1) {
        const int i = std::countr_zero(active);
        ray.direction = rays.direction(i);
        out[i] = transmittanceThrough(medium, ray, rays.limit[i], crossings[i].crossed,
                                      crossings[i].distances);
    }
}

// The counterpart of `transmittance` for a ray whose crossed children are already known. The two
// must keep the same steps in the same order for a packet and a single ray to agree.
Color4 FlatScene::transmittanceThrough(Node medium, const Ray& ray, float limit,
                                       std::uint64_t crossed, const float* distances) const {
    const Entry& entry = entries[medium];
    Color4 result{1.0f, 1.0f, 1.0f, 0.0f};
    const float d = intersect(entry, ray);
    // Both bounds are strict, so a surface exactly at the limit does not filter the ray.
    // surfaceFilter is reached only for a surface within them and writes straight into `result`.
    if (hitEpsilon < d && d < limit && !surfaceFilter(medium, ray, d, result)) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // The children's product starts again from white, so the minimum weight is tested on their
    // filters alone and not on the medium's; childrenTransmittance does the same.
    result.modulate(crossedProduct(entry, ray, crossed, distances));
    return result;
}

// One shadow ray at a time: those leaving a medium with no family of blocks,
// and each child of a world whose children form no family (the shader's
// packets go through `transmittances` and its packet walk). Flattened:
// inlined whole it loses its calls.
[[gnu::flatten]] Color4 FlatScene::transmittance(Node node, const Ray& ray, float maxDistance,
                                                 const OriginTerms* terms) const {
    const Entry& entry = entries[node];
    Color4 result{1.0f, 1.0f, 1.0f, 0.0f};
    const float d = intersect(entry, ray);
    if (hitEpsilon < d && d < maxDistance && !surfaceFilter(node, ray, d, result)) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // A leaf is done after its own surface. This also ends the recursion through
    // childrenTransmittance.
    if (entry.childCount != 0) {
        result.modulate(childrenTransmittance(entry, ray, maxDistance, terms));
    }
    return result;
}
