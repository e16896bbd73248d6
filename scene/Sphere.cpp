#include "scene/Sphere.h"

#include <algorithm>

#include "core/Ray.h"
#include "core/RoundedMaths.h"

Sphere::Sphere(const Vector4& centre, float radius, Material* material, float refractiveIndex)
    : SceneObject(centre, radius, material, refractiveIndex) {
    if (radius < 0.0f) size = 0.0f;
}

HitRecord Sphere::hitAt(const Ray& ray, float d) const {
    if (d <= hitEpsilon) return {};
    const Vector4 P = ray.pointAt(d);
    const Vector4 N = scale(P - position, 1.0f / size);
    // Rounding at the poles can push N.z just past 1, where acos is NaN.
    const float theta = roundedAcos(std::clamp(N.z, -1.0f, 1.0f));
    const float phi = roundedAtan2(N.x, N.y);

    HitRecord hit;
    hit.point = P;
    hit.normal = N;
    hit.distance = d;
    hit.u = phi * 0.15915494f + 0.5f;
    hit.v = theta * 0.31830987f;
    hit.object = this;
    hit.hit = true;
    return hit;
}
