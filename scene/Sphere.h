#pragma once

#include <algorithm>
#include <cmath>

#include "core/Ray.h"
#include "core/RoundedMaths.h"
#include "scene/SceneObject.h"

// A solid ball: centre `position`, radius `size`. Rays that enter it travel
// inside, so the intersection also answers from inside (the far crossing).
class Sphere final : public SceneObject {
public:
    // A negative radius is stored as 0: such a sphere contains nothing.
    Sphere(const Vector4& centre, float radius, Material* material, float refractiveIndex);

    bool contains(const Vector4& point) const override;
    float intersect(const Ray& ray) const override;
    // u goes once around the z axis (0.5 toward +y, the seam toward -y), v from
    // the +z pole (0) to the -z pole (1).
    HitRecord hitAt(const Ray& ray, float distance) const override;
    // The same record without the texture coordinates (left at 0), for a
    // surface that answers the same everywhere: they cost an arc cosine and
    // an arc tangent.
    HitRecord surfaceAt(const Ray& ray, float distance) const;
};

// Defined here so that callers who know the kind get them inlined.

inline bool Sphere::contains(const Vector4& point) const {
    const Vector4 offset = point - position;
    return size * size > dot4(offset, offset);
}

inline float Sphere::intersect(const Ray& ray) const {
    const Vector4 V = position - ray.origin;
    const float b = dot3(ray.direction, V);
    const float L2 = dot4(V, V);
    const float r2 = size * size;
    // Both rejections come before the square root: most rays miss.
    if (b < 0.0f && L2 > r2) return 0.0f;
    const float h = L2 - b * b;
    if (h > r2) return 0.0f;
    const float t = std::sqrt(r2 - h);
    return L2 <= r2 ? b + t : b - t;
}

inline HitRecord Sphere::surfaceAt(const Ray& ray, float d) const {
    if (d <= hitEpsilon) return {};
    HitRecord hit;
    hit.point = ray.pointAt(d);
    hit.normal = scale(hit.point - position, 1.0f / size);
    hit.distance = d;
    hit.object = this;
    hit.hit = true;
    return hit;
}

inline HitRecord Sphere::hitAt(const Ray& ray, float d) const {
    HitRecord hit = surfaceAt(ray, d);
    if (!hit.hit) return hit;
    const Vector4& N = hit.normal;
    // Rounding at the poles can push N.z just past 1, where acos is NaN.
    const float theta = roundedAcos(std::clamp(N.z, -1.0f, 1.0f));
    const float phi = roundedAtan2(N.x, N.y);
    hit.u = phi * 0.15915494f + 0.5f;
    hit.v = theta * 0.31830987f;
    return hit;
}
