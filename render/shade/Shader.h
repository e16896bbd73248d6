// render/shade: the points left to trace, traced in packets, and the shader:
// lights, shadow rays, reflection and refraction.
#pragma once

#include <cstdint>

#include "core/Ray.h"
#include "render/trace/FlatScene.h"
#include "render/shade/LightTable.h"
#include "render/sample/RayCounters.h"
#include "render/sample/SampleRecord.h"
#include "render/simd/SimdTarget.h"

class LightList;
class SceneObject;

// What the light makes of each traced point: its closest hit, the lights
// that reach it through shadow rays, and its reflected and refracted rays.
class Shader {
public:
    void setMaxDepth(std::uint32_t depth) { maxDepth_ = depth; }
    std::uint32_t maxDepth() const { return maxDepth_; }

    // Follows one ray through the object tree from `medium` and fills
    // `sample`, adding the rays it casts to `counters`; false when nothing
    // was traced or hit.
    bool trace(const Ray& ray, const SceneObject& medium, const LightList& lights,
               SampleRecord& sample, RayCounters& counters) const;

    // A frame's camera ray through its flat copy of the scene, whose origin
    // terms and closest hit were found beforehand, shaded by the copy of the
    // shader built for `target`.
    bool shadeCameraRay(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                        const FlatScene::OriginTerms& rayTerms, const LightTable& lights,
                        SampleRecord& sample, RayCounters& counters, const FlatScene::Hit& hit,
                        SimdTarget target) const {
#if defined(__x86_64__)
        if (target != SimdTarget::Sse2) {
            return shadeAvx2(scene, medium, ray, &rayTerms, lights, sample, RayKind::Camera,
                             counters, &hit);
        }
#else
        (void)target;
#endif
        return shade(scene, medium, ray, &rayTerms, lights, sample, RayKind::Camera, counters,
                     &hit);
    }

private:
    enum class RayKind { Camera, Reflected, Refracted };

    // Written once for both ways of reaching the scene: the tree itself
    // (trace) and its flat copy (a frame). `rayTerms`, when given, hold the
    // ray origin's share of the intersection work in `medium`; `known`, when
    // given, is the ray's closest hit there, found beforehand. `build` is the
    // instruction set the copy's own code is built for, which the rays it
    // sends on keep: the base, or AVX2 in shadeAvx2.
    template <class Scene, SimdTarget build = SimdTarget::Sse2>
    bool shade(const Scene& scene, typename Scene::Node medium, const Ray& ray,
               const typename Scene::OriginTerms* rayTerms, const LightTable& lights,
               SampleRecord& sample, RayKind kind, RayCounters& counters,
               const typename Scene::Hit* known = nullptr) const;
    // shade<FlatScene, Avx2> built for AVX2 with everything it calls inlined,
    // for the wide targets (x86 builds only). Its arithmetic is the base
    // copy's, 128 bits wide, operation for operation (no fused forms: the
    // build forbids contraction); only the encoding differs, the
    // three-operand forms sparing the copies of registers the base's
    // two-operand forms need, and the calls it no longer makes.
    bool shadeAvx2(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                   const FlatScene::OriginTerms* rayTerms, const LightTable& lights,
                   SampleRecord& sample, RayKind kind, RayCounters& counters,
                   const FlatScene::Hit* known) const;
    // A ray sent on from a copy of the shader, into the same copy.
    template <class Scene, SimdTarget build>
    bool shadeFurther(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                      const LightTable& lights, SampleRecord& sample, RayKind kind,
                      RayCounters& counters) const;

    std::uint32_t maxDepth_ = 3;
};
