#include "render/shade/Shader.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>

#include "material/Material.h"
#include "render/shade/ShadeWave.h"
#include "render/trace/FlatScene.h"
#include "render/trace/ShadowPacket.h"
#include "render/trace/TreeScene.h"
#include "scene/Light.h"
#include "scene/LightList.h"
#include "scene/SceneObject.h"

namespace {

void setRgb(Color4& target, float r, float g, float b) {
    target.r = r;
    target.g = g;
    target.b = b;
}

// A secondary result without a secondary of its own takes the slot whole: its
// light (as given), its object and where it was hit.
void takeAsSecondary(SampleRecord& sample, const SampleRecord& S, const Color4& light) {
    setRgb(sample.secondaryColor, light.r, light.g, light.b);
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

// The reflected ray's light, scaled by kr, into the secondary slot.
[[gnu::always_inline]] inline void foldReflected(SampleRecord& sample, const SampleRecord& S,
                                                 float kr) {
    if (S.object == nullptr) return;
    Color4 light = S.color;
    light.scale(kr);
    if (S.secondaryObject == nullptr) {
        takeAsSecondary(sample, S, light);
    } else {
        // One slot is left for two surfaces: fold them as a product.
        const Color4 t = S.object->material->getColor(S.u, S.v);
        setRgb(sample.secondaryColor, light.r * t.r * S.secondaryColor.r,
               light.g * t.g * S.secondaryColor.g, light.b * t.b * S.secondaryColor.b);
        takeSecondaryObjectOf(sample, S);
    }
}

// The refracted ray's light into the secondary slot, and its own light with
// its surface's colour into `color` where it has a secondary of its own.
[[gnu::always_inline]] inline void foldRefracted(SampleRecord& sample, Color4& color,
                                                 const SampleRecord& S, float kt) {
    if (S.object == nullptr) return;
    if (S.secondaryObject == nullptr) {
        takeAsSecondary(sample, S, S.color);
    } else {
        // S's own light, textured by S's object, moves into color so that its
        // secondary light can keep its own object.
        const Color4 t = S.object->material->getColor(S.u, S.v);
        setRgb(sample.secondaryColor, S.secondaryColor.r * t.r, S.secondaryColor.g * t.g,
               S.secondaryColor.b * t.b);
        takeSecondaryObjectOf(sample, S);
        color.r += S.color.r * t.r * kt;
        color.g += S.color.g * t.g * kt;
        color.b += S.color.b * t.b * kt;
    }
    sample.secondaryColor.scale(kt);
}

// The ray refracted at P from `medium` into `next`: the part along the normal
// stays, the part across it is scaled by eta; there is no total internal
// reflection.
template <class Scene>
[[gnu::always_inline]] inline Ray refractedRay(const Scene& scene, typename Scene::Node medium,
                                               typename Scene::Node next, const Ray& ray,
                                               const Vector4& P, const Vector4& N, float kt) {
    const Vector4 D = ray.direction;
    const Vector4 F = scale(N, dot3(D, N));
    const float eta = scene.refractiveIndex(medium) / scene.refractiveIndex(next);
    const Vector4 T = normalized(F + scale(D - F, eta));
    return Ray(P + scale(T, surfaceOffset), T, ray.depth + 1, ray.weight * kt);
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
            _mm_mul_ps(
                _mm_add_ps(_mm_mul_ps(d, _mm_load_ps(group.quadratic)), _mm_load_ps(group.linear)),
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

    shadeSecondaries<Scene, build>(scene, medium, ray, object, P, N, kr, kt, lights, color, sample,
                                   counters);

    sample.object = scene.object(object);
    sample.u = hit.u;
    sample.v = hit.v;
    setRgb(sample.color, color.r, color.g, color.b);
    return true;
}

template <class Scene, SimdTarget build>
void Shader::shadeSecondaries(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                              typename Scene::Node object, const Vector4& P, const Vector4& N,
                              float kr, float kt, const LightTable& lights, Color4& color,
                              SampleRecord& sample, RayCounters& counters) const {
    if (kr > 0.0f) {
        const Vector4 V = -ray.direction;
        const Vector4 R = scale(N, 2.0f * dot3(N, V)) - V;
        const Ray reflected(P + scale(R, surfaceOffset), R, ray.depth + 1, ray.weight * kr);
        SampleRecord S;
        // A reflected ray stays in the same medium.
        shadeFurther<Scene, build>(scene, medium, reflected, lights, S, RayKind::Reflected,
                                   counters);
        foldReflected(sample, S, kr);
    }

    if (kt > 0.0f) {
        // Leaving the medium leads into its parent; the world root has none,
        // and nothing lies beyond it.
        const auto next = object == medium ? scene.parent(medium) : object;
        if (next != Scene::none) {
            const Ray refracted = refractedRay(scene, medium, next, ray, P, N, kt);
            SampleRecord S;
            shadeFurther<Scene, build>(scene, next, refracted, lights, S, RayKind::Refracted,
                                       counters);
            foldRefracted(sample, color, S, kt);
        }
    }
}

void Shader::shadeCameraRays(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                             const FlatScene::OriginTerms& rayTerms, const Vector4* directions,
                             const FlatScene::Hit* hits, std::uint32_t count,
                             const LightTable& lights, SampleRecord* row, const std::uint32_t* xs,
                             RayCounters& counters, SimdTarget target, WaveNodes& waves) const {
    ShadeLanes& lanes = waves.lanes;
    std::fill_n(lanes.ox, count, ray.origin.x);
    std::fill_n(lanes.oy, count, ray.origin.y);
    std::fill_n(lanes.oz, count, ray.origin.z);
    std::fill_n(lanes.ow, count, ray.origin.w);
    for (std::uint32_t i = 0; i < count; ++i) {
        lanes.dx[i] = directions[i].x;
        lanes.dy[i] = directions[i].y;
        lanes.dz[i] = directions[i].z;
        lanes.dw[i] = directions[i].w;
        lanes.node[i] = hits[i].node;
        lanes.distance[i] = hits[i].distance;
    }
    shadeQueuedRays(scene, medium, ray, rayTerms, count, lights, row, xs, counters, target, waves);
}

void Shader::shadeQueuedRays(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                             const FlatScene::OriginTerms& rayTerms, std::uint32_t count,
                             const LightTable& lights, SampleRecord* row, const std::uint32_t* xs,
                             RayCounters& counters, SimdTarget target, WaveNodes& waves) const {
    // A camera ray is of depth 1 and weight 1: only a depth limit of 0 stops
    // it before its hit. A lone point (the adaptive steps queue many) gains
    // nothing from lanes.
    const bool inLanes = count > 1 && maxDepth_ >= ray.depth && !(ray.weight < minimumRayWeight) &&
                         lights.end() - lights.begin() <= std::ptrdiff_t{waveLightGroups};
    ShadeLanes& lanes = waves.lanes;
    std::uint32_t size = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const FlatScene::Hit hit{lanes.node[i], lanes.distance[i]};
        if (!inLanes || hit.node == FlatScene::none ||
            scene.laneSurface(hit.node) == FlatScene::LaneSurface::Other) {
            Ray one = ray;
            one.direction = {lanes.dx[i], lanes.dy[i], lanes.dz[i], lanes.dw[i]};
            shadeCameraRay(scene, medium, one, rayTerms, lights, row[xs[i]], counters, hit, target);
            continue;
        }
        ++counters.cameraRays;
        const std::uint32_t j = size++;
        WaveNodes::Node& node = waves.nodes[j];
        node.depth = ray.depth;
        node.weight = ray.weight;
        node.inLanes = true;
        node.parent = WaveNodes::none;
        node.sample = &row[xs[i]];
        node.hasChild[0] = node.hasChild[1] = false;
        // The rays shaded at once leave gaps, closed here: a lane is only
        // ever moved down, after it was read.
        if (j != i) {
            lanes.dx[j] = lanes.dx[i];
            lanes.dy[j] = lanes.dy[i];
            lanes.dz[j] = lanes.dz[i];
            lanes.dw[j] = lanes.dw[i];
            lanes.distance[j] = hit.distance;
            lanes.node[j] = hit.node;
        }
    }
    // The medium every camera ray starts in, a whole run of lanes at once.
    std::fill_n(lanes.medium, size, medium);
    const ShadeWaveKernel kernel = shadeWaveKernel(target);
    // Wave by wave: each shaded up to its own light in place, then its
    // reflected and refracted rays become the next.
    for (std::uint32_t begin = 0, end = size; begin < end; begin = end, end = size) {
        if (begin != 0) findHits(scene, begin, end, lights, counters, target, waves);
        for (std::uint32_t first = begin; first < end; first += waveCapacity) {
            unsigned live = 0;
            const std::uint32_t last = std::min(end, first + waveCapacity);
            for (std::uint32_t j = first; j < last; ++j) {
                if (waves.nodes[j].inLanes) live |= 1u << (j - first);
            }
            if (live != 0)
                kernel(scene, lights, ShadeWave(lanes, first, live), counters.shadowRays);
        }
        for (std::uint32_t j = begin; j < end; ++j) {
            const WaveNodes::Node& node = waves.nodes[j];
            if (!node.inLanes) continue;
            const float kr = lanes.reflection[j];
            const float kt = lanes.transmission[j];
            if (!(kr > 0.0f) && !(kt > 0.0f)) continue;
            const Vector4 P{lanes.px[j], lanes.py[j], lanes.pz[j], lanes.pw[j]};
            const Vector4 N{lanes.nx[j], lanes.ny[j], lanes.nz[j], lanes.nw[j]};
            const FlatScene::Node here = lanes.medium[j];
            if (kr > 0.0f) {
                const Vector4 V{-lanes.dx[j], -lanes.dy[j], -lanes.dz[j], -lanes.dw[j]};
                const Vector4 R = scale(N, 2.0f * dot3(N, V)) - V;
                const Ray reflected(P + scale(R, surfaceOffset), R, node.depth + 1,
                                    node.weight * kr);
                // A reflected ray stays in the same medium.
                sendOn(scene, here, reflected, j, 0, lights, counters, target, waves, size);
            }
            if (kt > 0.0f) {
                // Leaving the medium leads into its parent; the world root
                // has none, and nothing lies beyond it.
                const FlatScene::Node object = lanes.node[j];
                const FlatScene::Node next = object == here ? scene.parent(here) : object;
                if (next != FlatScene::none) {
                    const Ray refracted =
                        refractedRay(scene, here, next, rayOf(waves, j), P, N, kt);
                    sendOn(scene, next, refracted, j, 1, lights, counters, target, waves, size);
                }
            }
        }
    }
    // Then from the last ray back: a node's children, which come after it,
    // are finished before it, and fold into it as shadeSecondaries folds them.
    for (std::uint32_t j = size; j-- > 0;) {
        const WaveNodes::Node& node = waves.nodes[j];
        if (!node.inLanes) continue;
        // Straight into the parent's slot: a record written field by field
        // and copied whole at once waits for its stores.
        SampleRecord* into = node.sample;
        if (node.parent != WaveNodes::none) {
            WaveNodes::Node& parent = waves.nodes[node.parent];
            into = &parent.child[node.childIndex];
            parent.hasChild[node.childIndex] = true;
            // What a fresh record holds where shade writes nothing.
            into->u = into->v = into->secondaryU = into->secondaryV = 0.0f;
        }
        SampleRecord& sample = *into;
        setRgb(sample.color, 0.0f, 0.0f, 0.0f);
        sample.object = nullptr;
        setRgb(sample.secondaryColor, 0.0f, 0.0f, 0.0f);
        sample.secondaryObject = nullptr;
        Color4 color{lanes.r[j], lanes.g[j], lanes.b[j], 0.0f};
        if (node.hasChild[0]) foldReflected(sample, node.child[0], lanes.reflection[j]);
        if (node.hasChild[1]) foldRefracted(sample, color, node.child[1], lanes.transmission[j]);
        sample.object = scene.object(lanes.node[j]);
        sample.u = lanes.u[j];
        sample.v = lanes.v[j];
        setRgb(sample.color, color.r, color.g, color.b);
    }
}

Ray Shader::rayOf(const WaveNodes& waves, std::uint32_t j) {
    const ShadeLanes& lanes = waves.lanes;
    // Copied as they are: a constructor would normalise again.
    Ray ray({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, 1.0f, waves.nodes[j].depth,
            waves.nodes[j].weight);
    ray.origin = {lanes.ox[j], lanes.oy[j], lanes.oz[j], lanes.ow[j]};
    ray.direction = {lanes.dx[j], lanes.dy[j], lanes.dz[j], lanes.dw[j]};
    return ray;
}

void Shader::sendOn(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                    std::uint32_t from, std::uint32_t childIndex, const LightTable& lights,
                    RayCounters& counters, SimdTarget target, WaveNodes& waves,
                    std::uint32_t& size) const {
    // shade's cheap exits: a ray that stops there leaves its slot empty.
    if (ray.depth > maxDepth_ || ray.weight < minimumRayWeight) return;
    if (size == WaveNodes::capacity) {
        shadeAtOnce(scene, medium, ray, scene.closestHit(medium, ray), from, childIndex, lights,
                    counters, target, waves);
        return;
    }
    const std::uint32_t j = size++;
    WaveNodes::Node& node = waves.nodes[j];
    node.depth = ray.depth;
    node.weight = ray.weight;
    node.inLanes = true;
    node.parent = from;
    node.childIndex = childIndex;
    node.hasChild[0] = node.hasChild[1] = false;
    ShadeLanes& lanes = waves.lanes;
    lanes.ox[j] = ray.origin.x;
    lanes.oy[j] = ray.origin.y;
    lanes.oz[j] = ray.origin.z;
    lanes.ow[j] = ray.origin.w;
    lanes.dx[j] = ray.direction.x;
    lanes.dy[j] = ray.direction.y;
    lanes.dz[j] = ray.direction.z;
    lanes.dw[j] = ray.direction.w;
    lanes.medium[j] = medium;
}

void Shader::findHits(const FlatScene& scene, std::uint32_t begin, std::uint32_t end,
                      const LightTable& lights, RayCounters& counters, SimdTarget target,
                      WaveNodes& waves) const {
    ShadeLanes& lanes = waves.lanes;
    // The rays through a world of blocked children are walked in lanes, the
    // others one at a time.
    FamilyBlocks blocks{};
    FlatScene::Node walked = FlatScene::none;
    const ClosestWaveKernel walk = closestWaveKernel(target);
    for (std::uint32_t first = begin; first < end; first += waveCapacity) {
        unsigned live = 0;
        const std::uint32_t last = std::min(end, first + waveCapacity);
        for (std::uint32_t j = first; j < last; ++j) {
            const FlatScene::Node medium = lanes.medium[j];
            if (walked == FlatScene::none &&
                scene.laneWalkedWorld(medium, maxWalkedChildren, blocks)) {
                walked = medium;
            }
            if (medium == walked) {
                live |= 1u << (j - first);
            } else {
                const FlatScene::Hit hit = scene.closestHit(medium, rayOf(waves, j));
                lanes.node[j] = hit.node;
                lanes.distance[j] = hit.distance;
            }
        }
        if (live != 0) walk(scene, walked, ShadeWave(lanes, first, live));
    }
    for (std::uint32_t j = begin; j < end; ++j) {
        WaveNodes::Node& node = waves.nodes[j];
        const FlatScene::Node object = lanes.node[j];
        if (object == FlatScene::none ||
            scene.laneSurface(object) == FlatScene::LaneSurface::Other) {
            shadeAtOnce(scene, lanes.medium[j], rayOf(waves, j), {object, lanes.distance[j]},
                        node.parent, node.childIndex, lights, counters, target, waves);
            node.inLanes = false;
            continue;
        }
        ++(node.childIndex == 0 ? counters.reflectedRays : counters.refractedRays);
    }
}

void Shader::shadeAtOnce(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                         const FlatScene::Hit& hit, std::uint32_t from, std::uint32_t childIndex,
                         const LightTable& lights, RayCounters& counters, SimdTarget target,
                         WaveNodes& waves) const {
    const RayKind kind = childIndex == 0 ? RayKind::Reflected : RayKind::Refracted;
    SampleRecord& S = waves.nodes[from].child[childIndex];
    S = SampleRecord{};
#if defined(__x86_64__)
    if (target != SimdTarget::Sse2) {
        shadeAvx2(scene, medium, ray, nullptr, lights, S, kind, counters, &hit);
    } else
#endif
    {
        (void)target;
        shade<FlatScene>(scene, medium, ray, nullptr, lights, S, kind, counters, &hit);
    }
    waves.nodes[from].hasChild[childIndex] = true;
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
