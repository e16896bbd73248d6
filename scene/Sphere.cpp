/*
 * Passes the sphere's data to the base, then corrects a negative size.
 */
#include "scene/Sphere.h"

Sphere::Sphere(const Vector4& centre, float radius, Material* material, float refractiveIndex)
    : SceneObject(centre, radius, material, refractiveIndex) {
    if (radius < 0.0f) size = 0.0f;
}
