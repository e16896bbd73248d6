// Per-call cost of the operations every ray goes through, on the demo's room.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/FrameChecksum.h"
#include "core/RoundedMaths.h"
#include "material/Material.h"
#include "render/camera/Camera.h"
#include "render/camera/FrameCamera.h"
#include "render/output/PixelRow.h"
#include "render/output/SurfaceColors.h"
#include "render/output/ToneTable.h"
#include "render/refine/RowFill.h"
#include "render/shade/LightTable.h"
#include "render/shade/RoundedAngles.h"
#include "render/shade/ShadeWave.h"
#include "render/shade/Shader.h"
#include "render/simd/SimdTarget.h"
#include "render/trace/FlatScene.h"
#include "render/trace/ShadowPacket.h"
#include "scene/Light.h"
#include "scene/LightList.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/World.h"

namespace {

// A target this processor lacks is skipped with its reason, not measured.
bool skipsMissing(benchmark::State& state, bool supported) {
    if (!supported) state.SkipWithError("this processor lacks the target");
    return !supported;
}

// The demo's world root with its ten objects in their list order, plain materials.
struct DemoRoom {
    DemoRoom()
        : opaque({}, {0.7f, 0.5f, 0.4f, 1}, 0.5f, 1, 0, 0, 0, 0, 0),
          glass({}, {1, 1, 0.6f, 1}, 0, 0, 0.4f, 100, 0, 0.2f, 0.95f),
          world(&opaque, 1.0f) {
        // Each pair u, v is ordered so that u x v points into the room: the floor's gives +z, the
        // plane at z = 256 gives -z.
        auto plane = [this](Vector4 p, Vector4 u, Vector4 v) {
            world.addChild(std::make_unique<Plane>(p, u, v, &opaque, 1.0f), false);
        };
        plane({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0});
        plane({0, 0, 256, 1}, {-1, 0, 0, 0}, {0, 1, 0, 0});
        plane({-256, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0});
        plane({256, 0, 0, 1}, {0, -1, 0, 0}, {0, 0, 1, 0});
        plane({0, -256, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0});
        plane({0, 256, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0});
        // Three centres at height 32 and the glass one above them at 84, each about 64 from the
        // others.
        auto ball = [this](Vector4 c, Material* m) {
            world.addChild(std::make_unique<Sphere>(c, 32.5f, m, 1.5f), true);
        };
        ball({-37, 0, 32, 1}, &opaque);
        ball({18.5f, -32, 32, 1}, &opaque);
        ball({18.5f, 32, 32, 1}, &opaque);
        ball({0, 0, 84, 1}, &glass);
    }
    // The materials are declared before world, so they are built before it and destroyed after it;
    // world and its objects are handed their addresses.
    PlainMaterial opaque;
    PlainMaterial glass;
    World world;
};

// A fan of rays from the demo's first camera position over the room, so that
// the branches see hits and misses in realistic proportion.
std::vector<Ray> cameraFan() {
    std::vector<Ray> rays;
    const Vector4 eye{230, 0, 152, 1};
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // Every ray heads toward -x. i spreads y from -0.8 to 0.75 and j spreads z from -1.0
            // to 0.55, so more of the fan looks down than up.
            rays.emplace_back(eye, Vector4{-1.0f, (i - 16) * 0.05f, (j - 20) * 0.05f, 0}, 1, 1.0f);
        }
    }
    return rays;
}

// Shadow rays from floor points toward the first light, with their lengths.
std::vector<std::pair<Ray, float>> shadowRays() {
    std::vector<std::pair<Ray, float>> rays;
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) {
            // A 32 by 32 grid on the floor, with x and y each running from -192 to 180.
            const Vector4 p{(i - 16) * 12.0f, (j - 16) * 12.0f, 0, 1};
            const Vector4 light{0, 230, 230, 1};
            // Both points have w = 1, so w cancels in the difference and leaves the plain
            // distance: about 325.3 from the point at the origin.
            rays.emplace_back(Ray(p, light, 1, 1.0f), length4(light - p));
        }
    }
    return rays;
}

void SphereIntersect(benchmark::State& state) {
    // The room's second ball on its own; with no world around it, the time is that of a single
    // intersect call.
    const Sphere sphere({18.5f, -32, 32, 1}, 32.5f, nullptr, 1.5f);
    const std::vector<Ray> rays = cameraFan();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask cycles through the fan's 32 x 32 = 1024 rays without a division; it has to
        // change with the fan's size, which must stay a power of two. DoNotOptimize keeps the
        // otherwise unused result from being dropped.
        benchmark::DoNotOptimize(sphere.intersect(rays[i++ & 1023]));
    }
}
BENCHMARK(SphereIntersect);

void PlaneIntersect(benchmark::State& state) {
    // The room's floor, met by the same fan as the sphere so that the two times compare.
    const Plane plane({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, nullptr, 1.0f);
    const std::vector<Ray> rays = cameraFan();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plane.intersect(rays[i++ & 1023]));
    }
}
BENCHMARK(PlaneIntersect);

void RootClosestHit(benchmark::State& state) {
    const DemoRoom room;
    const std::vector<Ray> rays = cameraFan();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(room.world.closestHit(rays[i++ & 1023]));
    }
}
BENCHMARK(RootClosestHit);

void RootTransmittance(benchmark::State& state) {
    const DemoRoom room;
    const std::vector<std::pair<Ray, float>> rays = shadowRays();
    std::size_t i = 0;
    for (auto _ : state) {
        // Bound by reference, so the timed loop does not copy the pair.
        const auto& [ray, distance] = rays[i++ & 1023];
        benchmark::DoNotOptimize(room.world.transmittance(ray, distance));
    }
}
BENCHMARK(RootTransmittance);

// The same two walks through the renderer's flat copy of the tree.
void FlatClosestHit(benchmark::State& state) {
    const DemoRoom room;
    FlatScene flat;
    // Building the flat copy happens before the loop and is not timed; the figure is the walk
    // alone.
    flat.build(room.world);
    const std::vector<Ray> rays = cameraFan();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(flat.closestHit(0, rays[i++ & 1023]));
    }
}
BENCHMARK(FlatClosestHit);

void FlatTransmittance(benchmark::State& state) {
    const DemoRoom room;
    FlatScene flat;
    flat.build(room.world);
    // The same rays in the same order as RootTransmittance, so a difference in time comes from the
    // walk.
    const std::vector<std::pair<Ray, float>> rays = shadowRays();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [ray, distance] = rays[i++ & 1023];
        benchmark::DoNotOptimize(flat.transmittance(0, ray, distance));
    }
}
BENCHMARK(FlatTransmittance);

// The three shadow rays of one floor point (one per light of the demo)
// walked together on each packet width: 4 lanes (one ray per pass), 8 (two)
// and 16 (all three at once). Per ray, so that the widths compare directly.
void ShadowPacket(benchmark::State& state, SimdTarget target) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    const DemoRoom room;
    FlatScene flat;
    flat.build(room.world);
    flat.setSimdTarget(target);
    const Vector4 lights[3] = {{0, 230, 230, 1}, {230, -230, 128, 1}, {-230, -230, 230, 1}};
    struct Point {
        Vector4 origin;
        FlatScene::OriginTerms terms;
        std::vector<Ray> rays;
        ShadowRays packet;
    };
    std::vector<Point> points(256);
    for (std::size_t k = 0; k < points.size(); ++k) {
        Point& p = points[k];
        p.origin = {(static_cast<float>(k % 16) - 8) * 24.0f,
                    (static_cast<float>(k / 16) - 8) * 24.0f, 0.00101f, 1};
        flat.prepareOrigin(0, p.origin, p.terms);
        for (int l = 0; l < 3; ++l) {
            p.rays.emplace_back(p.origin, lights[l], 1, 1.0f);
            const Vector4 d = p.rays.back().direction;
            p.packet.x[l] = d.x;
            p.packet.y[l] = d.y;
            p.packet.z[l] = d.z;
            p.packet.w[l] = d.w;
            p.packet.limit[l] = length4(lights[l] - p.origin);
        }
        // Three lights: the fourth lane repeats the first and is not walked.
        p.packet.x[3] = p.packet.x[0];
        p.packet.y[3] = p.packet.y[0];
        p.packet.z[3] = p.packet.z[0];
        p.packet.w[3] = p.packet.w[0];
        p.packet.limit[3] = p.packet.limit[0];
        p.packet.active = 7;
    }
    std::size_t i = 0;
    Color4 out[shadowPacketSize];
    for (auto _ : state) {
        const Point& p = points[i++ & 255];
        flat.transmittances(0, p.rays[0], p.packet, p.terms, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 3);
}
BENCHMARK_CAPTURE(ShadowPacket, sse2_4_lanes, SimdTarget::Sse2);
BENCHMARK_CAPTURE(ShadowPacket, avx2_8_lanes, SimdTarget::Avx2);
BENCHMARK_CAPTURE(ShadowPacket, avx512_16_lanes, SimdTarget::Avx512);

// A ball's two angles (its texture coordinates' arc cosine and arc tangent)
// for 1024 normals around it: the library's a point at a time, or the lanes'
// on each target. Per point.
struct BallNormals {
    static constexpr std::size_t count = 1024;
    std::vector<float> x, y, z;
    BallNormals() {
        for (std::size_t i = 0; i < count; ++i) {
            const double theta = 3.0 * static_cast<double>(i) / count + 0.05;
            const double phi = 0.37 * static_cast<double>(i);
            x.push_back(static_cast<float>(std::sin(theta) * std::cos(phi)));
            y.push_back(static_cast<float>(std::sin(theta) * std::sin(phi)));
            z.push_back(static_cast<float>(std::cos(theta)));
        }
    }
};

void BallAnglesLibrary(benchmark::State& state) {
    const BallNormals n;
    std::vector<float> theta(n.count), phi(n.count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n.count; ++i) {
            theta[i] = roundedAcos(n.z[i]);
            phi[i] = roundedAtan2(n.x[i], n.y[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n.count));
}
BENCHMARK(BallAnglesLibrary);

void BallAngles(benchmark::State& state, SimdTarget target) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    const ArcCosinesKernel arcCosines = arcCosinesKernel(target);
    const ArcTangentsKernel arcTangents = arcTangentsKernel(target);
    const BallNormals n;
    std::vector<float> theta(n.count), phi(n.count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(arcCosines(n.z.data(), n.count, theta.data()));
        benchmark::DoNotOptimize(arcTangents(n.x.data(), n.y.data(), n.count, phi.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n.count));
}
BENCHMARK_CAPTURE(BallAngles, sse2, SimdTarget::Sse2);
BENCHMARK_CAPTURE(BallAngles, avx2, SimdTarget::Avx2);
BENCHMARK_CAPTURE(BallAngles, avx512, SimdTarget::Avx512);

// A row of 640 centre points at the finest step, from neighbours that all
// agree (the common case: most of a frame's points are filled), on each
// target. Per point.
// The 128-bit target's fills with the records in registers, as the browser's
// build takes them.
RowFill fillFor(SimdTarget target, bool inRegisters) {
    if (inRegisters)
        return {&simd_sse2::fillMidpointsInRegisters, &simd_sse2::fillCentresInRegisters};
    return rowFill(target);
}

void RowCentres(benchmark::State& state, SimdTarget target, bool inRegisters) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    const RowFill fill = fillFor(target, inRegisters);
    constexpr std::uint32_t points = 640;
    const DemoRoom room;
    const SceneObject* const wall = &room.world;
    std::vector<SampleRecord> above(points * 2 + 1), row(points * 2 + 1), below(points * 2 + 1);
    for (std::uint32_t x = 0; x < row.size(); ++x) {
        for (std::vector<SampleRecord>* r : {&above, &row, &below}) {
            SampleRecord& s = (*r)[x];
            s.color = {0.3f + 0.0001f * static_cast<float>(x), 0.2f, 0.1f, 0.0f};
            s.object = wall;
            s.u = static_cast<float>(x);
            s.v = 7.0f;
        }
    }
    for (auto _ : state) {
        for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
            const std::size_t x = 1 + std::size_t{first} * 2;
            benchmark::DoNotOptimize(fill.centres(&row[x - 1], &row[x + 1], &above[x], &below[x],
                                                  &row[x], 2, rowFillMaxPoints));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * points);
}
BENCHMARK_CAPTURE(RowCentres, sse2, SimdTarget::Sse2, false);
BENCHMARK_CAPTURE(RowCentres, avx2, SimdTarget::Avx2, false);
BENCHMARK_CAPTURE(RowCentres, avx512, SimdTarget::Avx512, false);
BENCHMARK_CAPTURE(RowCentres, sse2_in_registers, SimdTarget::Sse2, true);

// Sixteen camera rays of the fan at a time looking for their nearest child
// together, on each width: 4 lanes (one ray a pass), 8 (two), 16 (four). Per ray.
void ClosestPacket(benchmark::State& state, SimdTarget target) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    const DemoRoom room;
    FlatScene flat;
    flat.build(room.world);
    flat.setSimdTarget(target);
    const std::vector<Ray> rays = cameraFan();
    std::vector<Vector4> directions;
    for (const Ray& ray : rays) directions.push_back(ray.direction);
    FlatScene::OriginTerms terms;
    flat.prepareOrigin(0, rays[0].origin, terms);
    FlatScene::Hit hits[closestPacketSize];
    std::size_t i = 0;
    for (auto _ : state) {
        flat.closestHits(0, rays[0], &directions[(i++ & 63) * closestPacketSize], closestPacketSize,
                         terms, hits);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * closestPacketSize);
}
BENCHMARK_CAPTURE(ClosestPacket, sse2_4_lanes, SimdTarget::Sse2);
BENCHMARK_CAPTURE(ClosestPacket, avx2_8_lanes, SimdTarget::Avx2);
BENCHMARK_CAPTURE(ClosestPacket, avx512_16_lanes, SimdTarget::Avx512);

// Sixteen camera points of the fan shaded side by side by the lane shader,
// their reflected and refracted rays as the next waves, on each width; and
// the same points one at a time by the scalar shader. Per point.
void ShadePoints(benchmark::State& state, SimdTarget target, bool inLanes) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    const DemoRoom room;
    FlatScene flat;
    flat.build(room.world);
    flat.setSimdTarget(target);
    LightList lights;
    lights.append(std::make_unique<Light>(Vector4{0, 230, 230, 1}, Color4{1.5f, 1, 1, 1}, 0.0f,
                                          0.001f, 0.00005f));
    lights.append(std::make_unique<Light>(Vector4{230, -230, 128, 1}, Color4{0, 1.5f, 0, 1}, 0.0f,
                                          0.001f, 0.00005f));
    lights.append(std::make_unique<Light>(Vector4{-230, -230, 230, 1}, Color4{0, 0, 1.5f, 1}, 0.0f,
                                          0.001f, 0.00005f));
    LightTable table;
    table.build(lights);
    Shader shader;
    shader.setMaxDepth(16);
    const std::vector<Ray> rays = cameraFan();
    std::vector<Vector4> directions;
    for (const Ray& ray : rays) directions.push_back(ray.direction);
    FlatScene::OriginTerms terms;
    flat.prepareOrigin(0, rays[0].origin, terms);
    constexpr std::uint32_t queue = waveCapacity;
    std::vector<FlatScene::Hit> hits(directions.size());
    for (std::size_t first = 0; first < directions.size(); first += queue) {
        flat.closestHits(0, rays[0], &directions[first], queue, terms, &hits[first]);
    }
    std::uint32_t xs[queue];
    for (std::uint32_t i = 0; i < queue; ++i) xs[i] = i;
    std::vector<SampleRecord> row(queue);
    auto waves = std::make_unique<Shader::WaveNodes>();
    RayCounters counters;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t first = (i++ & 63) * queue;
        if (inLanes) {
            shader.shadeCameraRays(flat, 0, rays[0], terms, &directions[first], &hits[first], queue,
                                   table, row.data(), xs, counters, target, *waves);
        } else {
            Ray ray = rays[0];
            for (std::uint32_t k = 0; k < queue; ++k) {
                ray.direction = directions[first + k];
                shader.shadeCameraRay(flat, 0, ray, terms, table, row[k], counters, hits[first + k],
                                      target);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * queue);
}
BENCHMARK_CAPTURE(ShadePoints, sse2_4_lanes, SimdTarget::Sse2, true);
BENCHMARK_CAPTURE(ShadePoints, avx2_8_lanes, SimdTarget::Avx2, true);
BENCHMARK_CAPTURE(ShadePoints, avx512_16_lanes, SimdTarget::Avx512, true);
BENCHMARK_CAPTURE(ShadePoints, sse2_one_at_a_time, SimdTarget::Sse2, false);
BENCHMARK_CAPTURE(ShadePoints, avx2_one_at_a_time, SimdTarget::Avx2, false);

// A row of 640 midpoints at the finest step, from neighbours that all agree,
// on each target. Per point.
void RowMidpoints(benchmark::State& state, SimdTarget target, bool inRegisters) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    const RowFill fill = fillFor(target, inRegisters);
    constexpr std::uint32_t points = 640;
    const DemoRoom room;
    std::vector<SampleRecord> row(points * 2 + 1);
    for (std::uint32_t x = 0; x < row.size(); ++x) {
        SampleRecord& s = row[x];
        s.color = {0.3f + 0.0001f * static_cast<float>(x), 0.2f, 0.1f, 0.0f};
        s.object = &room.world;
        s.u = static_cast<float>(x);
        s.v = 7.0f;
    }
    for (auto _ : state) {
        for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
            const std::size_t x = 1 + std::size_t{first} * 2;
            benchmark::DoNotOptimize(
                fill.midpoints(&row[x - 1], &row[x + 1], &row[x], 2, rowFillMaxPoints));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * points);
}
BENCHMARK_CAPTURE(RowMidpoints, sse2, SimdTarget::Sse2, false);
BENCHMARK_CAPTURE(RowMidpoints, avx2, SimdTarget::Avx2, false);
BENCHMARK_CAPTURE(RowMidpoints, avx512, SimdTarget::Avx512, false);
BENCHMARK_CAPTURE(RowMidpoints, sse2_in_registers, SimdTarget::Sse2, true);

// The output pass on a row of 640 samples of two plain surfaces, a secondary
// one on every other run of 40, on each target (AVX-512 with and without its
// byte lookups). Per pixel.
void PixelRow(benchmark::State& state, SimdTarget target, bool byteLookups) {
    if (skipsMissing(
            state, simdTargetSupported(target) && (!byteLookups || avx512ByteLookupsSupported()))) {
        return;
    }
    const PixelRowWriter write = pixelRowWriter(target, byteLookups);
    const DemoRoom room;
    FlatScene flat;
    flat.build(room.world);
    SurfaceColors surfaces;
    surfaces.build(flat);
    ToneTable tone;
    tone.build(1.3f, 2.2f);
    constexpr std::uint32_t count = 640;
    std::vector<SampleRecord> row(count);
    for (std::uint32_t x = 0; x < count; ++x) {
        SampleRecord& s = row[x];
        s.color = {0.3f + 0.001f * static_cast<float>(x % 97), 0.6f, 0.2f, 0.0f};
        s.object = flat.object(1 + (x / 160) % 2);
        s.u = static_cast<float>(x);
        s.v = 7.0f;
        if ((x / 40) % 2 == 1) {
            s.secondaryObject = flat.object(10);
            s.secondaryColor = {0.2f, 0.1f, 0.05f, 0.0f};
        }
    }
    std::vector<Color4> colors(count);
    std::vector<std::uint32_t> pixels(count);
    for (auto _ : state) {
        write(row.data(), count, surfaces, tone, colors.data(), pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK_CAPTURE(PixelRow, sse2_4_lanes, SimdTarget::Sse2, false);
BENCHMARK_CAPTURE(PixelRow, avx2_8_lanes, SimdTarget::Avx2, false);
BENCHMARK_CAPTURE(PixelRow, avx512_16_lanes, SimdTarget::Avx512, false);
BENCHMARK_CAPTURE(PixelRow, avx512_16_lanes_byte_lookups, SimdTarget::Avx512, true);

// The demo's camera at one place of its flight, looking down at the balls.
Camera flightCamera() {
    Camera camera(640, 480);
    camera.setViewScale(0.5f);
    camera.setPosition({230, 0, 152, 1});
    camera.lookAt({0, -128, 112, 1}, {0, 1, -1, 0});
    return camera;
}

void CameraRay(benchmark::State& state) {
    const Camera camera = flightCamera();
    std::uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(camera.rayThroughPixel(i % 641, (i / 641) % 481));
        ++i;
    }
}
BENCHMARK(CameraRay);

// A queue of sixteen camera rays aimed in lanes, on each width. Per ray.
void AimRayLanes(benchmark::State& state, SimdTarget target) {
    if (skipsMissing(state, simdTargetSupported(target))) return;
    FrameCamera frame;
    frame.copy(flightCamera());
    const AimRayLanesKernel aim = aimRayLanesKernel(target);
    // Queues of 64 rows, each its own points.
    std::vector<std::uint32_t> xs(64 * 16);
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<std::uint32_t>(i * 7 % 641);
    alignas(64) float x[16], y[16], z[16], w[16];
    std::uint32_t row = 0;
    for (auto _ : state) {
        aim(frame, &xs[(row & 63) * 16], 16, row & 63, {x, y, z, w});
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(z);
        benchmark::DoNotOptimize(w);
        ++row;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
}
BENCHMARK_CAPTURE(AimRayLanes, sse2_4_lanes, SimdTarget::Sse2);
BENCHMARK_CAPTURE(AimRayLanes, avx2_8_lanes, SimdTarget::Avx2);
BENCHMARK_CAPTURE(AimRayLanes, avx512_16_lanes, SimdTarget::Avx512);

}  // namespace

// The benchmark's checksum of one 1920 x 1080 frame, which its main thread
// adds to every measured frame. Bytes per second.
void FrameChecksumFullHd(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(std::size_t{1920} * 1080);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xffffffu;
    }
    FrameChecksum checksum;
    for (auto _ : state) {
        checksum.add(pixels.data(), pixels.size());
        benchmark::DoNotOptimize(checksum.value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(pixels.size() * sizeof(std::uint32_t)));
}
BENCHMARK(FrameChecksumFullHd);

// Supplies main, which runs the benchmarks registered above; it stands outside the unnamed
// namespace because main must be global.
BENCHMARK_MAIN();
