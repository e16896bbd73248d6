#include "scene/World.h"

#include <algorithm>
#include <cmath>

#include "core/Ray.h"
#include "core/RoundedMaths.h"

World::World(Material* material, float refractiveIndex)
    : SceneObject({0.0f, 0.0f, 0.0f, 1.0f}, -1.0f, material, refractiveIndex) {}

bool World::contains(const Vector4&) const { return true; }

float World::intersect(const Ray&) const { return hitDistance; }

HitRecord World::hitAt(const Ray& ray, float d) const {
    if (d <= hitEpsilon) return {};
    const Vector4 D = ray.direction;
    // Rounding can push a unit component just past 1, where acos is NaN.
    const float theta = roundedAcos(std::clamp(D.z, -1.0f, 1.0f));
    const float s = roundedSin(theta);
    // Along the z axis s is 0; the fallback also covers |D.x| reaching |s| by rounding.
    float c = 1.0f;
    if (std::fabs(D.x) < std::fabs(s)) c = D.x / s;
    float phi = roundedAcos(std::clamp(c, -1.0f, 1.0f));
    if (D.y < 0.0f) phi = -phi;

    HitRecord hit;
    hit.point = scale(D, hitDistance);
    hit.normal = D;
    hit.distance = d;
    hit.u = theta * 0.31830987f;
    hit.v = phi * 0.31830987f;
    hit.object = this;
    hit.hit = true;
    return hit;
}
