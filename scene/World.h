#pragma once

#include "scene/SceneObject.h"

// The root of the scene: it contains every point and is hit by every ray at
// 1e30, so a ray that escapes everything else ends on it like on a sky dome.
class World final : public SceneObject {
public:
    World(Material* material, float refractiveIndex);

    bool contains(const Vector4& point) const override;
    float intersect(const Ray& ray) const override;
    // u is the polar angle from +z, v the azimuth from +x, both over pi.
    HitRecord hitAt(const Ray& ray, float distance) const override;

    static constexpr float hitDistance = 1.0e30f;
};
