#include "render/shade/Shader.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <bit>

#include "material/Material.h"
#include "render/trace/FlatScene.h"
#include "render/trace/ShadowPacket.h"
#include "render/trace/TreeScene.h"
#include "scene/Light.h"
#include "scene/LightList.h"
#include "scene/SceneObject.h"

namespace {

// Reflected, refracted and shadow rays start this far off the surface so that
// they do not meet it again at once.
constexpr float surfaceOffset = 0.00101f;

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

// Up to four lights seen from one shaded point, one to a lane: the vector L
// from the point to each, its cosine with the normal, its length d, L / d,
// kd x cosine / d and the attenuation at d, each lane the operations of one
// light at a time in their order: a light's square root and three divisions,
// taken one light after another, would be a wait each. L / d and d are the
// directions and limits of the point's shadow rays toward the group.
struct LightLanes {
    alignas(16) float factor[4];
    alignas(16) float attenuation[4];

    // `from` carries the shadow rays' origin.
    LightLanes(const LightTable::Group& group, const Vector4& P, const Vector4& N, float kd,
               const Ray& from, ShadowRays& rays) {
        const __m128 lx = _mm_sub_ps(_mm_load_ps(group.x), _mm_set1_ps(P.x));
        const __m128 ly = _mm_sub_ps(_mm_load_ps(group.y), _mm_set1_ps(P.y));
        const __m128 lz = _mm_sub_ps(_mm_load_ps(group.z), _mm_set1_ps(P.z));
        const __m128 lw = _mm_sub_ps(_mm_load_ps(group.w), _mm_set1_ps(P.w));
        // dot3(N, L) and length4(L).
        const __m128 c = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(N.x), lx), _mm_mul_ps(_mm_set1_ps(N.y), ly)),
            _mm_mul_ps(_mm_set1_ps(N.z), lz));
        const __m128 d = _mm_sqrt_ps(_mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(lx, lx), _mm_mul_ps(ly, ly)), _mm_mul_ps(lz, lz)),
            _mm_mul_ps(lw, lw)));
        // Ray::setDirection(L, d).
        const __m128 k = _mm_div_ps(_mm_set1_ps(1.0f), d);
        _mm_store_ps(rays.x, _mm_mul_ps(lx, k));
        _mm_store_ps(rays.y, _mm_mul_ps(ly, k));
        _mm_store_ps(rays.z, _mm_mul_ps(lz, k));
        _mm_store_ps(rays.w, _mm_mul_ps(lw, k));
        _mm_store_ps(rays.limit, d);
        // A light behind the surface adds nothing and costs no shadow ray.
        rays.active = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(c, _mm_setzero_ps()))) &
                      ((1u << group.count) - 1);
        _mm_store_ps(factor, _mm_div_ps(_mm_mul_ps(_mm_set1_ps(kd), c), d));
        // Light::attenuation(d); a kind of light with its own is asked.
        const __m128 falloff = _mm_add_ps(
            _mm_mul_ps(_mm_add_ps(_mm_mul_ps(d, _mm_load_ps(group.quadratic)),
                                  _mm_load_ps(group.linear)),
                       d),
            _mm_load_ps(group.constant));
        _mm_store_ps(attenuation, _mm_div_ps(_mm_set1_ps(1.0f), falloff));
        for (std::uint32_t own = group.ownAttenuation; own != 0; own &= own - 1) {
            const int i = std::countr_zero(own);
            attenuation[i] = group.light[i]->attenuation(rays.limit[i]);
        }
        // L of a light at a point with w = 1 is a direction of length d; any
        // other light's direction is the one a ray aimed at it takes.
        const unsigned atPoint =
            static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(lw, _mm_setzero_ps())));
        for (unsigned other = rays.active & ~atPoint; other != 0; other &= other - 1) {
            const int i = std::countr_zero(other);
            Ray ray = from;
            // The table's copy of the position: the light may have moved on
            // for the next frame meanwhile.
            ray.setDirection(Vector4{group.x[i], group.y[i], group.z[i], group.w[i]} - P);
            rays.x[i] = ray.direction.x;
            rays.y[i] = ray.direction.y;
            rays.z[i] = ray.direction.z;
            rays.w[i] = ray.direction.w;
        }
    }
};

}  // namespace

bool Shader::trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
                   SampleRecord& sample, RayCounters& counters) const {
    LightTable table;
    table.build(lights);
    return shade(TreeScene{}, &medium, ray, nullptr, table, sample, RayKind::Camera, counters);
}

template <class Scene, SimdTarget build>
bool Shader::shade(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                   const typename Scene::OriginTerms* rayTerms, const LightTable& lights,
                   SampleRecord& sample, RayKind kind, RayCounters& counters,
                   const typename Scene::Hit* known) const {
    // The texture coordinates keep their old values: they are never read while
    // the object is null.
    setRgb(sample.color, 0.0f, 0.0f, 0.0f);
    sample.object = nullptr;
    setRgb(sample.secondaryColor, 0.0f, 0.0f, 0.0f);
    sample.secondaryObject = nullptr;

    // The cheap exits come before any scene query.
    if (ray.depth > maxDepth_) return false;
    if (ray.weight < minimumRayWeight) return false;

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

    const ShadingCoefficients k = scene.shadingCoefficients(object, hit.u, hit.v);
    const float e = k.emission;
    Color4 color{e, e, e, 0.0f};
    const float kd = k.diffuse;
    const float kr = k.reflection;
    const float kt = k.transmission;

    if (kd > 0.0f) {
        // P is rounded to single precision and can lie just inside a ball; a
        // shadow ray from there would meet the ball's own surface beyond the hit
        // threshold near the terminator. Starting it off the surface, toward the
        // light, avoids the speckles; L and d still come from P.
        // The packet's rays leave from this one's origin (N has length 1).
        const Ray shadowRay(P + scale(N, surfaceOffset), N, 1.0f, 1, 1.0f);
        // All shadow rays of this point share their origin's share of the
        // work, and go through the scene in packets, a group of lights at a
        // time; their light is added afterwards, in the lights' order.
        typename Scene::OriginTerms shadowTerms;
        bool shadowTermsReady = false;
        static_assert(shadowPacketSize == 4);
        ShadowRays packet;
        Color4 passed[shadowPacketSize];
        for (const LightTable::Group& group : lights) {
            const LightLanes lanes(group, P, N, kd, shadowRay, packet);
            if (packet.active == 0) continue;
            if (!shadowTermsReady) {
                scene.prepareOrigin(medium, shadowRay.origin, shadowTerms);
                shadowTermsReady = true;
            }
            scene.transmittances(medium, shadowRay, packet, shadowTerms, passed);
            for (unsigned active = packet.active; active != 0; active &= active - 1) {
                const int i = std::countr_zero(active);
                // Counted here: std::popcount is a library call on the base target.
                ++counters.shadowRays;
                const Color4& T = passed[i];
                if (T.r + T.g + T.b >= minimumRayWeight) {
                    const Light* light = group.light[i];
                    const float f = lanes.factor[i];
                    const float a = lanes.attenuation[i];
                    color.r += light->color.r * (T.r * f * a);
                    color.g += light->color.g * (T.g * f * a);
                    color.b += light->color.b * (T.b * f * a);
                }
            }
        }
    }

    if (kr > 0.0f) {
        const Vector4 V = -ray.direction;
        const Vector4 R = scale(N, 2.0f * dot3(N, V)) - V;
        const Ray reflected(P + scale(R, surfaceOffset), R, ray.depth + 1, ray.weight * kr);
        SampleRecord S;
        // A reflected ray stays in the same medium.
        shadeFurther<Scene, build>(scene, medium, reflected, lights, S, RayKind::Reflected,
                                   counters);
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
            shadeFurther<Scene, build>(scene, next, refracted, lights, S, RayKind::Refracted,
                                       counters);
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

template <class Scene, SimdTarget build>
bool Shader::shadeFurther(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                          const LightTable& lights, SampleRecord& sample, RayKind kind,
                          RayCounters& counters) const {
    // Only shadeAvx2 makes the AVX2 copy, and only in x86 builds.
    if constexpr (build == SimdTarget::Avx2) {
        return shadeAvx2(scene, medium, ray, nullptr, lights, sample, kind, counters, nullptr);
    } else {
        return shade<Scene, build>(scene, medium, ray, nullptr, lights, sample, kind, counters);
    }
}

#if defined(__x86_64__)
[[gnu::flatten]] KESTONIA_AVX2 bool Shader::shadeAvx2(
    const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
    const FlatScene::OriginTerms* rayTerms, const LightTable& lights, SampleRecord& sample,
    RayKind kind, RayCounters& counters, const FlatScene::Hit* known) const {
    return shade<FlatScene, SimdTarget::Avx2>(scene, medium, ray, rayTerms, lights, sample, kind,
                                              counters, known);
}
#endif

template bool Shader::shade<TreeScene>(const TreeScene&, TreeScene::Node, const Ray&,
                                       const TreeScene::OriginTerms*, const LightTable&,
                                       SampleRecord&, RayKind, RayCounters&,
                                       const TreeScene::Hit*) const;
template bool Shader::shade<FlatScene>(const FlatScene&, FlatScene::Node, const Ray&,
                                       const FlatScene::OriginTerms*, const LightTable&,
                                       SampleRecord&, RayKind, RayCounters&,
                                       const FlatScene::Hit*) const;
