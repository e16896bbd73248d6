#pragma once

#include "core/Maths.h"

class SceneObject;

// What a ray meets on one object. The empty record (all zero, `hit` false) is
// what every kind answers for a distance that does not count as a hit.
struct HitRecord {
    Vector4 point{};
    // Points out of the solid (sphere: outward, plane: into the open side, world:
    // along the ray); never flipped toward the ray.
    Vector4 normal{};
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    const SceneObject* object = nullptr;
    bool hit = false;
};

// The nearest surface a walk found: null and 0 when nothing was hit.
struct HitResult {
    const SceneObject* object = nullptr;
    float distance = 0.0f;
};

// The smallest distance that counts as a hit, in every kind and every walk: it
// keeps a ray that starts on a surface from meeting that surface again.
inline constexpr float hitEpsilon = 0.001f;
