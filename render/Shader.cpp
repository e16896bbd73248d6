#include "material/Material.h"
#include "render/FlatScene.h"
#include "render/ShadowPacket.h"
#include "render/Renderer.h"
#include "render/TreeScene.h"
#include "scene/LightList.h"
#include "scene/SceneObject.h"

namespace {

// Reflected, refracted and shadow rays start this far off the surface so that
// they do not meet it again at once.
constexpr float surfaceOffset = 0.00101f;
// A ray that could add less than this is not traced, and a light of which
// less than this passes in sum adds nothing.
constexpr float minimumWeight = 0.01f;

void setRgb(Color4& target, float r, float g, float b) {
    target.r = r;
    target.g = g;
    target.b = b;
}

// A secondary result without a secondary of its own takes the slot whole: its
// light, its object and where it was hit.
void takeAsSecondary(SampleRecord& sample, const SampleRecord& S) {
    setRgb(sample.secondaryColor, S.color.r, S.color.g, S.color.b);
    sample.secondaryObject = S.object;
    sample.secondaryU = S.u;
    sample.secondaryV = S.v;
}

// With a secondary of its own, that one's object keeps the slot; the caller
// folds the light.
void takeSecondaryObjectOf(SampleRecord& sample, const SampleRecord& S) {
    sample.secondaryObject = S.secondaryObject;
    sample.secondaryU = S.secondaryU;
    sample.secondaryV = S.secondaryV;
}

}  // namespace

bool Renderer::trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
                     SampleRecord& sample) const {
    RayCounters ignored;
    return trace(ray, medium, lights, sample, ignored);
}

bool Renderer::trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
                     SampleRecord& sample, RayCounters& counters) const {
    return shade(TreeScene{}, &medium, ray, nullptr, lights, sample, RayKind::Camera, counters);
}

template <class Scene>
bool Renderer::shade(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                     const typename Scene::OriginTerms* rayTerms, const LightList& lights,
                     SampleRecord& sample, RayKind kind, RayCounters& counters,
                     const typename Scene::Hit* known) const {
    // The texture coordinates keep their old values: they are never read while
    // the object is null.
    setRgb(sample.color, 0.0f, 0.0f, 0.0f);
    sample.object = nullptr;
    setRgb(sample.secondaryColor, 0.0f, 0.0f, 0.0f);
    sample.secondaryObject = nullptr;

    // The cheap exits come before any scene query.
    if (ray.depth > maxDepth) return false;
    if (ray.weight < minimumWeight) return false;

    switch (kind) {
        case RayKind::Camera: ++counters.cameraRays; break;
        case RayKind::Reflected: ++counters.reflectedRays; break;
        case RayKind::Refracted: ++counters.refractedRays; break;
    }
    const auto closest = known != nullptr ? *known : scene.closestHit(medium, ray, rayTerms);
    if (closest.node == Scene::none) return false;
    const auto object = closest.node;
    const HitRecord hit = scene.hitAt(object, ray, closest.distance);
    const Vector4 P = hit.point;
    const Vector4 N = hit.normal;

    const Material& material = scene.material(object);
    const float e = material.getEmission(hit.u, hit.v);
    Color4 color{e, e, e, 0.0f};
    const float kd = material.getDiffuse(hit.u, hit.v);
    const float kr = material.getReflection(hit.u, hit.v);
    const float kt = material.getTransmission(hit.u, hit.v);

    if (kd > 0.0f) {
        // P is rounded to single precision and can lie just inside a ball; a
        // shadow ray from there would meet the ball's own surface beyond the hit
        // threshold near the terminator. Starting it off the surface, toward the
        // light, avoids the speckles; L and d still come from P.
        // Each shadow ray's direction is set below; the packet's rays start as
        // copies of one that only carries the origin (N has length 1).
        const Ray shadowRay(P + scale(N, surfaceOffset), N, 1.0f, 1, 1.0f);
        // All shadow rays of this point share their origin's share of the
        // work, and go through the scene in packets; their light is added
        // afterwards, in the lights' order.
        typename Scene::OriginTerms shadowTerms;
        bool shadowTermsReady = false;
        static_assert(shadowPacketSize == 4);
        Ray packet[shadowPacketSize] = {shadowRay, shadowRay, shadowRay, shadowRay};
        float distances[shadowPacketSize];
        float cosines[shadowPacketSize];
        const Light* packetLights[shadowPacketSize];
        Color4 passed[shadowPacketSize];
        std::uint32_t count = 0;
        auto addPacket = [&] {
            scene.transmittances(medium, packet, distances, count, shadowTerms, passed);
            for (std::uint32_t i = 0; i < count; ++i) {
                const Color4& T = passed[i];
                if (T.r + T.g + T.b >= minimumWeight) {
                    const Light* light = packetLights[i];
                    const float d = distances[i];
                    const float f = kd * cosines[i] / d;
                    const float a = light->attenuation(d);
                    color.r += light->color.r * (T.r * f * a);
                    color.g += light->color.g * (T.g * f * a);
                    color.b += light->color.b * (T.b * f * a);
                }
            }
            count = 0;
        };
        for (const Light* light : lights) {
            const Vector4 L = light->position - P;
            const float c = dot3(N, L);
            // A light behind the surface adds nothing and costs no shadow ray.
            if (!(c > 0.0f)) continue;
            if (!shadowTermsReady) {
                scene.prepareOrigin(medium, shadowRay.origin, shadowTerms);
                shadowTermsReady = true;
            }
            const float d = length4(L);
            // L of a light at a point with w = 1 is a direction of length d.
            Ray& ray = packet[count];
            if (L.w == 0.0f) {
                ray.setDirection(L, d);
            } else {
                ray.setDirection(L);
            }
            ++counters.shadowRays;
            distances[count] = d;
            cosines[count] = c;
            packetLights[count] = light;
            if (++count == shadowPacketSize) addPacket();
        }
        if (count != 0) addPacket();
    }

    if (kr > 0.0f) {
        const Vector4 V = -ray.direction;
        const Vector4 R = scale(N, 2.0f * dot3(N, V)) - V;
        const Ray reflected(P + scale(R, surfaceOffset), R, ray.depth + 1, ray.weight * kr);
        SampleRecord S;
        // A reflected ray stays in the same medium.
        shade(scene, medium, reflected, nullptr, lights, S, RayKind::Reflected, counters);
        if (S.object != nullptr) {
            S.color.scale(kr);
            if (S.secondaryObject == nullptr) {
                takeAsSecondary(sample, S);
            } else {
                // One slot is left for two surfaces: fold them as a product.
                const Color4 t = S.object->material->getColor(S.u, S.v);
                setRgb(sample.secondaryColor, S.color.r * t.r * S.secondaryColor.r,
                       S.color.g * t.g * S.secondaryColor.g, S.color.b * t.b * S.secondaryColor.b);
                takeSecondaryObjectOf(sample, S);
            }
        }
    }

    if (kt > 0.0f) {
        // Leaving the medium leads into its parent; the world root has none,
        // and nothing lies beyond it.
        const auto next = object == medium ? scene.parent(medium) : object;
        if (next != Scene::none) {
            const Vector4 D = ray.direction;
            const Vector4 F = scale(N, dot3(D, N));
            const float eta = scene.refractiveIndex(medium) / scene.refractiveIndex(next);
            // The part along the normal stays, the part across it is scaled by
            // eta; there is no total internal reflection.
            const Vector4 T = normalized(F + scale(D - F, eta));
            const Ray refracted(P + scale(T, surfaceOffset), T, ray.depth + 1, ray.weight * kt);
            SampleRecord S;
            shade(scene, next, refracted, nullptr, lights, S, RayKind::Refracted, counters);
            if (S.object != nullptr) {
                if (S.secondaryObject == nullptr) {
                    takeAsSecondary(sample, S);
                } else {
                    // S's own light, textured by S's object, moves into color so
                    // that its secondary light can keep its own object.
                    const Color4 t = S.object->material->getColor(S.u, S.v);
                    setRgb(sample.secondaryColor, S.secondaryColor.r * t.r,
                           S.secondaryColor.g * t.g, S.secondaryColor.b * t.b);
                    takeSecondaryObjectOf(sample, S);
                    color.r += S.color.r * t.r * kt;
                    color.g += S.color.g * t.g * kt;
                    color.b += S.color.b * t.b * kt;
                }
                sample.secondaryColor.scale(kt);
            }
        }
    }

    sample.object = scene.object(object);
    sample.u = hit.u;
    sample.v = hit.v;
    setRgb(sample.color, color.r, color.g, color.b);
    return true;
}

template bool Renderer::shade<TreeScene>(const TreeScene&, TreeScene::Node, const Ray&,
                                         const TreeScene::OriginTerms*, const LightList&,
                                         SampleRecord&, RayKind, RayCounters&,
                                         const TreeScene::Hit*) const;
template bool Renderer::shade<FlatScene>(const FlatScene&, FlatScene::Node, const Ray&,
                                         const FlatScene::OriginTerms*, const LightList&,
                                         SampleRecord&, RayKind, RayCounters&,
                                         const FlatScene::Hit*) const;
