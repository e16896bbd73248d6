/*
 * Builds the nodes of the containment tree and answers queries by combining an object's own
 * surface or volume with what its children report. The nearest-hit query looks one level down,
 * while transmittance and the point search recurse through the child lists. The child list exists
 * from construction until destruction, so the queries use it without a null test.
 */
#include "scene/SceneObject.h"

#include "core/Ray.h"
#include "material/Material.h"

SceneObject::SceneObject(const Vector4& position, float size, Material* material,
                         float refractiveIndex)
    : material(material),
      position(toPoint(position)),
      size(size),
      refractiveIndex(refractiveIndex) {
    if (this->material == nullptr) {
        defaultMaterial =
            std::make_unique<Material>(Vector2{0.0f, 0.0f}, Color4{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f,
                                       0.5f, 0.5f, 10.0f, 0.0f, 0.0f, 0.0f);
        this->material = defaultMaterial.get();
    }
    children = std::make_unique<ObjectList>();
}

SceneObject::~SceneObject() {
    // The subtree goes first; while it is torn down `children` is already null,
    // which tells the dying children that there is no list left to leave.
    children.reset();
    // Matters when the object dies while its parent's list still holds it: detach drops the entry
    // without deleting the object a second time.
    if (parent != nullptr && parent->children != nullptr) parent->children->detach(this);
    parent = nullptr;
}

SceneObject* SceneObject::addChild(std::unique_ptr<SceneObject> child, bool atFront) {
    SceneObject* added = children->add(std::move(child), atFront);
    added->parent = this;
    return added;
}

HitResult SceneObject::closestHit(const Ray& ray) const {
    const float own = intersect(ray);
    HitResult nearestChild;
    if (children->count() != 0) {
        ObjectNode* position;
        nearestChild = children->closestHit(ray, position);
    }
    if (own <= hitEpsilon) return nearestChild;
    // Must come before the distance test: an empty result has distance 0, which would beat the
    // object's own hit.
    if (nearestChild.object == nullptr) return {this, own};
    if (nearestChild.distance < own) return nearestChild;
    return {this, own};
}

Color4 SceneObject::transmittance(const Ray& ray, float maxDistance) const {
    Color4 result{1.0f, 1.0f, 1.0f, 0.0f};
    const float d = intersect(ray);
    // A surface at or beyond maxDistance leaves the light untouched, as does a miss.
    if (hitEpsilon < d && d < maxDistance) {
        const HitRecord hit = hitAt(ray, d);
        const float f = material->getTransmission(hit.u, hit.v);
        // An opaque surface blocks at once: nothing behind it can matter.
        if (f == 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
        const Color4 c = material->getColor(hit.u, hit.v);
        result = {c.r * f, c.g * f, c.b * f, 0.0f};
    }
    if (children->count() != 0) {
        ObjectNode* position;
        result.modulate(children->transmittance(ray, maxDistance, position));
    }
    return result;
}

const SceneObject* SceneObject::innermostContaining(const Vector4& point) const {
    // A child reaching outside this object is not found there, since the point is rejected here
    // first.
    if (!contains(point)) return nullptr;
    ObjectNode* position;
    if (const SceneObject* inner = children->innermostContaining(point, position)) return inner;
    return this;
}
