#pragma once

#include <memory>

#include "core/Maths.h"
#include "scene/HitRecord.h"
#include "scene/ObjectList.h"

class Material;
class Ray;

// A traceable object in the containment tree: its children lie inside it, and
// the object a ray travels in (its medium) is asked for the next surface.
class SceneObject {
public:
    // `position` is taken as a point. Without a material the object makes and
    // owns a default one; a material passed in stays its creator's.
    SceneObject(const Vector4& position, float size, Material* material, float refractiveIndex);
    virtual ~SceneObject();

    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Strictly inside: a point on the surface is not contained.
    virtual bool contains(const Vector4& point) const = 0;
    // Distance along the ray to the surface; anything not above the hit
    // threshold means no hit.
    virtual float intersect(const Ray& ray) const = 0;
    // Only for a distance that intersect returned for the same ray.
    virtual HitRecord hitAt(const Ray& ray, float distance) const = 0;

    // The child passes into this object's list; returns it.
    SceneObject* addChild(std::unique_ptr<SceneObject> child, bool atFront);

    // The nearest of this object's own surface and its direct children's
    // (grandchildren are not looked at); the object wins a tie with a child.
    HitResult closestHit(const Ray& ray) const;
    // The light passing along a shadow ray up to, not including, maxDistance,
    // through this object and its whole subtree.
    Color4 transmittance(const Ray& ray, float maxDistance) const;
    // The deepest object of this subtree containing the point, or null.
    const SceneObject* innermostContaining(const Vector4& point) const;

    SceneObject* parent = nullptr;
    std::unique_ptr<ObjectList> children;
    Material* material;
    Vector4 position;
    float size;
    float refractiveIndex;

private:
    std::unique_ptr<Material> defaultMaterial;
};
