#pragma once

#include "core/Ray.h"
#include "scene/SceneObject.h"

// A half-space bounded by the plane through `position` spanned by two axes.
// The solid side is opposite the normal axisU x axisV; the axes are also the
// texture directions.
class Plane final : public SceneObject {
public:
    // An axis given as a direction (w = 0) is normalised; one given as a point
    // becomes the unnormalised vector from the position to it, so its length
    // scales the texture.
    Plane(const Vector4& position, const Vector4& axisU, const Vector4& axisV, Material* material,
          float refractiveIndex);

    bool contains(const Vector4& point) const override;
    // Signed: negative when the plane lies behind the origin; hit from either side.
    float intersect(const Ray& ray) const override;
    // u and v are the hit point's projections onto the axes, in scene units.
    HitRecord hitAt(const Ray& ray, float distance) const override;

    Vector4 axisU;
    Vector4 axisV;
    // (n, -n . position) with n = axisU x axisV, not normalised.
    Vector4 equation;
};

// Defined here so that callers who know the kind get them inlined.

inline bool Plane::contains(const Vector4& point) const { return dot4(equation, point) < 0.0f; }

inline float Plane::intersect(const Ray& ray) const {
    const float den = dot3(equation, ray.direction);
    if (den == 0.0f) return 0.0f;
    return dot4(equation, ray.origin) * (-1.0f / den);
}

inline HitRecord Plane::hitAt(const Ray& ray, float d) const {
    if (d <= hitEpsilon) return {};
    const Vector4 P = ray.pointAt(d);
    const Vector4 q = P - position;

    HitRecord hit;
    hit.point = P;
    hit.normal = {equation.x, equation.y, equation.z, 0.0f};
    hit.distance = d;
    hit.u = dot3(q, axisU);
    hit.v = dot3(q, axisV);
    hit.object = this;
    hit.hit = true;
    return hit;
}
