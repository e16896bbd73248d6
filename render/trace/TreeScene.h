#pragma once

#include <bit>
#include <cstdint>

#include "core/Ray.h"
#include "material/Material.h"
#include "render/trace/ShadowPacket.h"
#include "render/trace/UniformSurface.h"
#include "scene/SceneObject.h"
#include "scene/Sphere.h"

// The object tree itself as the shader's scene: every query goes to the data
// model's own walks and virtual operations. The flat copy answers the same
// queries faster; this one is the reference it is checked against.
class TreeScene {
public:
    using Node = const SceneObject*;
    static constexpr Node none = nullptr;

    struct Hit {
        Node node = none;
        float distance = 0.0f;
    };

    // The tree walks have no work to share between rays from one point.
    struct OriginTerms {};
    void prepareOrigin(Node, const Vector4&, OriginTerms&) const {}

    const SceneObject* object(Node node) const { return node; }
    ShadingCoefficients shadingCoefficients(Node node, float u, float v) const {
        return node->material->getShadingCoefficients(u, v);
    }
    Node parent(Node node) const { return node->parent; }
    float refractiveIndex(Node node) const { return node->refractiveIndex; }

    Hit closestHit(Node medium, const Ray& ray, const OriginTerms* = nullptr) const {
        const HitResult hit = medium->closestHit(ray);
        return {hit.object, hit.distance};
    }
    // A ball of a uniform surface has no coordinates (0, 0), as in the flat copy.
    HitRecord hitAt(Node node, const Ray& ray, float distance) const {
        const auto* sphere = dynamic_cast<const Sphere*>(node);
        if (sphere != nullptr && node->material != nullptr && isUniformSurface(*node->material)) {
            return sphere->surfaceAt(ray, distance);
        }
        return node->hitAt(ray, distance);
    }
    Color4 transmittance(Node node, const Ray& ray, float maxDistance,
                         const OriginTerms* = nullptr) const {
        return node->transmittance(ray, maxDistance);
    }
    void transmittances(Node medium, const Ray& from, const ShadowRays& rays, const OriginTerms&,
                        Color4* out) const {
        Ray ray = from;
        for (unsigned active = rays.active; active != 0; active &= active - 1) {
            const int i = std::countr_zero(active);
            ray.direction = rays.direction(i);
            out[i] = transmittance(medium, ray, rays.limit[i]);
        }
    }
};
