#pragma once

#include "scene/SceneObject.h"

// A solid ball: centre `position`, radius `size`. Rays that enter it travel
// inside, so the intersection also answers from inside (the far crossing).
class Sphere : public SceneObject {
public:
    // A negative radius is stored as 0: such a sphere contains nothing.
    Sphere(const Vector4& centre, float radius, Material* material, float refractiveIndex);

    bool contains(const Vector4& point) const override;
    float intersect(const Ray& ray) const override;
    // u goes once around the z axis (0.5 toward +y, the seam toward -y), v from
    // the +z pole (0) to the -z pole (1).
    HitRecord hitAt(const Ray& ray, float distance) const override;
};
