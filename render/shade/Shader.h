// render/shade: the points left to trace, traced in packets, and the shader:
// lights, shadow rays, reflection and refraction.
#pragma once

#include <cstdint>

#include "core/Ray.h"
#include "render/sample/RayCounters.h"
#include "render/sample/SampleRecord.h"
#include "render/shade/LightTable.h"
#include "render/shade/ShadeWave.h"
#include "render/simd/SimdTarget.h"
#include "render/trace/FlatScene.h"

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

    // The rays of one row's waves, kept by each thread's tracer: every ray of
    // a tree of reflected and refracted rays a node, its results and its
    // children's.
    struct WaveNodes {
        static constexpr std::uint32_t capacity = ShadeLanes::capacity;
        struct Node {
            // The ray's own, beside its origin and direction in the lanes.
            std::uint32_t depth = 1;
            float weight = 1.0f;
            // False once shaded at once, into its parent's slot.
            bool inLanes = false;
            // The node the ray was sent on from (or none: a camera ray, into
            // `sample`), and as which of its two children.
            std::uint32_t parent = 0;
            std::uint32_t childIndex = 0;
            SampleRecord* sample = nullptr;
            // The reflected and the refracted ray's results, where cast.
            SampleRecord child[2];
            bool hasChild[2] = {false, false};
        };
        static constexpr std::uint32_t none = 0xffffffffu;
        Node nodes[capacity];
        // The rays, their hits and what the lanes make of them, node by node.
        ShadeLanes lanes{};
    };

    // The camera rays of a row's queued points, which leave `ray`'s origin in
    // the unit directions given, with the closest hits found for them
    // together: shaded side by side (render/shade/ShadeWave) by the kernel
    // built for `target`, their reflected and refracted rays as the next
    // waves, point i into row[xs[i]], each exactly as shadeCameraRay shades
    // it. At most waveCapacity points.
    void shadeCameraRays(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                         const FlatScene::OriginTerms& rayTerms, const Vector4* directions,
                         const FlatScene::Hit* hits, std::uint32_t count, const LightTable& lights,
                         SampleRecord* row, const std::uint32_t* xs, RayCounters& counters,
                         SimdTarget target, WaveNodes& waves) const;
    // The same for camera rays whose origins, directions and closest hits are
    // already in the first `count` lanes of `waves` (ox to ow, dx to dw, node
    // and distance).
    void shadeQueuedRays(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                         const FlatScene::OriginTerms& rayTerms, std::uint32_t count,
                         const LightTable& lights, SampleRecord* row, const std::uint32_t* xs,
                         RayCounters& counters, SimdTarget target, WaveNodes& waves) const;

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
    // The reflected and refracted rays of a ray that hit `object` at P with
    // normal N: their light into the secondary slot of `sample` (which is
    // clear) and, for a refracted ray's own light, into `color`.
    template <class Scene, SimdTarget build>
    void shadeSecondaries(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                          typename Scene::Node object, const Vector4& P, const Vector4& N, float kr,
                          float kt, const LightTable& lights, Color4& color, SampleRecord& sample,
                          RayCounters& counters) const;
    // One ray of a wave sent on from node `from` as its child `childIndex`
    // (0 reflected, 1 refracted): a node of the next wave, or shaded at once
    // where no room is left, or nothing past the depth or weight limits.
    // Inlined where a wave's rays are sent on: it is called for most of them.
    [[gnu::always_inline]] inline void sendOn(const FlatScene& scene, FlatScene::Node medium,
                                              const Ray& ray, std::uint32_t from,
                                              std::uint32_t childIndex, const LightTable& lights,
                                              RayCounters& counters, SimdTarget target,
                                              WaveNodes& waves, std::uint32_t& size) const;
    // The closest hits of the rays of nodes begin to end; those that hit
    // nothing or a surface the lanes do not shade are shaded at once and
    // left with no hit.
    void findHits(const FlatScene& scene, std::uint32_t begin, std::uint32_t end,
                  const LightTable& lights, RayCounters& counters, SimdTarget target,
                  WaveNodes& waves) const;
    // A ray of node `from`'s child `childIndex` shaded one at a time, as a
    // point's own rays are, into its slot.
    void shadeAtOnce(const FlatScene& scene, FlatScene::Node medium, const Ray& ray,
                     const FlatScene::Hit& hit, std::uint32_t from, std::uint32_t childIndex,
                     const LightTable& lights, RayCounters& counters, SimdTarget target,
                     WaveNodes& waves) const;
    // Node j's ray, from the lanes.
    static Ray rayOf(const WaveNodes& waves, std::uint32_t j);
    // A ray sent on from a copy of the shader, into the same copy.
    template <class Scene, SimdTarget build>
    bool shadeFurther(const Scene& scene, typename Scene::Node medium, const Ray& ray,
                      const LightTable& lights, SampleRecord& sample, RayKind kind,
                      RayCounters& counters) const;

    std::uint32_t maxDepth_ = 3;
};
