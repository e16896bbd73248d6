// Built once per target: see render/simd/KernelBegin.h.
#include "render/shade/ShadeWave.h"

#include <bit>
#include <limits>

#include "core/RoundedMaths.h"
#include "material/Material.h"
#include "render/trace/ShadowPacket.h"
#include "scene/Light.h"
#include "scene/Sphere.h"
#include "scene/World.h"

#include "render/simd/KernelBegin.h"

#include "render/shade/LaneAngles.h"
#include "render/trace/BlockDistances.h"

namespace KESTONIA_KERNEL_NS {

namespace {

constexpr std::uint32_t n = waveCapacity;
constexpr std::uint32_t maxLights = 4 * waveLightGroups;

// Per light of the frame, per lane: the shadow ray's direction and limit
// (L / d and d), kd x cosine / d, the attenuation at d, and the light that
// passes to the point.
struct LightTerms {
    alignas(64) float x[maxLights][n], y[maxLights][n], z[maxLights][n], w[maxLights][n];
    alignas(64) float limit[maxLights][n], factor[maxLights][n], attenuation[maxLights][n];
    alignas(64) float tr[maxLights][n], tg[maxLights][n], tb[maxLights][n];
    // Where the lanes' shadow rays cross each child of the family they are
    // walked through, by the child's place: only the crossings are read.
    alignas(64) float crossedAt[maxLights][maxWalkedChildren][n];
    // A bit per lane whose shadow ray toward the light is cast, and per lane
    // whose L has w other than 0.
    unsigned active[maxLights];
    unsigned aimed[maxLights];
};

// Each lane's ray from an origin of its own, where the block walks' rays
// share one.
struct LaneRays {
    vfloat ox, oy, oz, ow, dx, dy, dz;
};

// The distance along each lane's ray to ball j of `block`, as
// sphereDistances gives it, with each lane's own origin terms.
inline bool laneSphereDistances(const SphereBlock& block, unsigned j, const LaneRays& r,
                                unsigned active, vfloat& d) {
    const vfloat vx = vfloat::broadcast(block.x[j]) - r.ox;
    const vfloat vy = vfloat::broadcast(block.y[j]) - r.oy;
    const vfloat vz = vfloat::broadcast(block.z[j]) - r.oz;
    const vfloat vw = vfloat::broadcast(block.w[j]) - r.ow;
    const vfloat L2 = vx * vx + vy * vy + vz * vz + vw * vw;
    const vfloat b = r.dx * vx + r.dy * vy + r.dz * vz;
    return sphereDistances(L2, b, vfloat::broadcast(block.radiusSquared[j]), active, d);
}

// The distance along each lane's ray to wall j of `block`, as
// planeDistances gives it.
inline vfloat lanePlaneDistances(const PlaneBlock& block, unsigned j, const LaneRays& r) {
    const vfloat ex = vfloat::broadcast(block.x[j]);
    const vfloat ey = vfloat::broadcast(block.y[j]);
    const vfloat ez = vfloat::broadcast(block.z[j]);
    const vfloat offset = ex * r.ox + ey * r.oy + ez * r.oz + vfloat::broadcast(block.w[j]) * r.ow;
    return planeDistances(offset, ex * r.dx + ey * r.dy + ez * r.dz);
}

}  // namespace

void shadeWave(const FlatScene& scene, const LightTable& lights, const ShadeWave& w,
               std::uint64_t& shadowRays) {
    // Every lane is worked out; only the live ones are used.
    const unsigned used = w.live;
    constexpr unsigned laneBits = (1u << lanes) - 1;
    // Each lane's surface terms, gathered by node from the scene's table.
    alignas(64) std::int32_t at[n];
    unsigned spheres = 0;
    unsigned textured = 0;
    unsigned varying = 0;
    // A lane not in use may hold anything: it takes the root's terms.
    for (std::uint32_t base = 0; base < n; base += lanes) vint::broadcast(0).store(at + base);
    for (unsigned bits = used; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const FlatScene::Node node = w.node[i];
        at[i] = static_cast<std::int32_t>(node);
        const FlatScene::LaneSurface kind = scene.laneSurface(node);
        if (kind != FlatScene::LaneSurface::Plane) spheres |= 1u << i;
        if (kind == FlatScene::LaneSurface::Sphere) textured |= 1u << i;
        if (!scene.fixedCoefficients(node)) varying |= 1u << i;
    }
    const bool small = scene.hasSmallLaneTable();
    const auto gather = [&](FlatScene::LaneField field, std::uint32_t base)
        __attribute__((always_inline)) {
        if (small) {
            return vfloat::lookup16(scene.laneField(field), vint::loadu(at + base));
        }
        return vfloat::gather(scene.laneField(field), at + base);
    };

    // The hit records: Ray::pointAt, then a ball's normal (Sphere::surfaceAt)
    // or a plane's normal and coordinates (Plane::hitAt).
    alignas(64) float emission[n], diffuse[n];
    for (std::uint32_t base = 0; base < n; base += lanes) {
        // A part of the wave with no live lane is left alone.
        if ((used >> base & laneBits) == 0) continue;
        const vfloat t = vfloat::loadu(w.distance + base);
        const vfloat px = vfloat::loadu(w.ox + base) + vfloat::loadu(w.dx + base) * t;
        const vfloat py = vfloat::loadu(w.oy + base) + vfloat::loadu(w.dy + base) * t;
        const vfloat pz = vfloat::loadu(w.oz + base) + vfloat::loadu(w.dz + base) * t;
        const vfloat pw = vfloat::loadu(w.ow + base) + vfloat::loadu(w.dw + base) * t;
        const vfloat qx = px - gather(FlatScene::PositionX, base);
        const vfloat qy = py - gather(FlatScene::PositionY, base);
        const vfloat qz = pz - gather(FlatScene::PositionZ, base);
        const vfloat qw = pw - gather(FlatScene::PositionW, base);
        // A ball's radius is never 0 where a ray hit it; a plane's lanes
        // divide by whatever it holds, unread.
        const vfloat k = vfloat::broadcast(1.0f) / gather(FlatScene::Size, base);
        const vmask sphere = vmask::fromBits(spheres >> base);
        px.storeu(w.px + base);
        py.storeu(w.py + base);
        pz.storeu(w.pz + base);
        pw.storeu(w.pw + base);
        select(sphere, qx * k, gather(FlatScene::EquationX, base)).storeu(w.nx + base);
        select(sphere, qy * k, gather(FlatScene::EquationY, base)).storeu(w.ny + base);
        select(sphere, qz * k, gather(FlatScene::EquationZ, base)).storeu(w.nz + base);
        select(sphere, qw * k, vfloat::zero()).storeu(w.nw + base);
        const vfloat u = qx * gather(FlatScene::AxisUX, base) +
                         qy * gather(FlatScene::AxisUY, base) +
                         qz * gather(FlatScene::AxisUZ, base);
        const vfloat v = qx * gather(FlatScene::AxisVX, base) +
                         qy * gather(FlatScene::AxisVY, base) +
                         qz * gather(FlatScene::AxisVZ, base);
        zeroWhere(sphere, u).storeu(w.u + base);
        zeroWhere(sphere, v).storeu(w.v + base);
        gather(FlatScene::Emission, base).store(emission + base);
        gather(FlatScene::Diffuse, base).store(diffuse + base);
        gather(FlatScene::Reflection, base).storeu(w.reflection + base);
        gather(FlatScene::Transmission, base).storeu(w.transmission + base);
    }

    // A textured ball's coordinates (Sphere::hitAt: the angles in double
    // precision rounded once, each lane the library's float), then the
    // coefficients of a material that varies them, a lane at a time.
    for (std::uint32_t base = 0; base < n; base += lanes) {
        const unsigned balls = (textured & used) >> base & laneBits;
        if (balls == 0) continue;
        unsigned fromLibrary = 0;
        // std::clamp's: NaN stays (maxps and minps give their second operand).
        const vfloat nz =
            min(vfloat::broadcast(1.0f), max(vfloat::broadcast(-1.0f), vfloat::loadu(w.nz + base)));
        const vfloat theta = laneAcos(nz, balls, fromLibrary);
        const vfloat phi =
            laneAtan2(vfloat::loadu(w.nx + base), vfloat::loadu(w.ny + base), balls, fromLibrary);
        const vmask ball = vmask::fromBits(balls);
        const vfloat u = phi * vfloat::broadcast(0.15915494f) + vfloat::broadcast(0.5f);
        const vfloat v = theta * vfloat::broadcast(0.31830987f);
        select(ball, u, vfloat::loadu(w.u + base)).storeu(w.u + base);
        select(ball, v, vfloat::loadu(w.v + base)).storeu(w.v + base);
    }
    for (unsigned bits = varying & used; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        const ShadingCoefficients c = scene.shadingCoefficients(w.node[i], w.u[i], w.v[i]);
        emission[i] = c.emission;
        diffuse[i] = c.diffuse;
        w.reflection[i] = c.reflection;
        w.transmission[i] = c.transmission;
    }

    // Each light toward each lane's point, as the scalar shader's lanes take
    // a point's four lights: L, its cosine with N, d, L / d, kd x cosine / d
    // and the attenuation at d. The shadow rays leave just off the surface
    // (Ray's origin: a point with w = 1).
    LightTerms l;
    alignas(64) float sx[n], sy[n], sz[n];
    std::uint32_t lightCount = 0;
    for (const LightTable::Group& group : lights) lightCount += group.count;
    for (std::uint32_t light = 0; light < lightCount; ++light) l.active[light] = l.aimed[light] = 0;
    for (std::uint32_t base = 0; base < n; base += lanes) {
        // A part of the wave with no live lane is left alone.
        if ((used >> base & laneBits) == 0) continue;
        const vfloat px = vfloat::loadu(w.px + base), py = vfloat::loadu(w.py + base);
        const vfloat pz = vfloat::loadu(w.pz + base), pw = vfloat::loadu(w.pw + base);
        const vfloat nx = vfloat::loadu(w.nx + base), ny = vfloat::loadu(w.ny + base);
        const vfloat nz = vfloat::loadu(w.nz + base), nw = vfloat::loadu(w.nw + base);
        const vfloat offset = vfloat::broadcast(surfaceOffset);
        const vfloat ox = px + nx * offset, oy = py + ny * offset, oz = pz + nz * offset;
        const vfloat ow = pw + nw * offset;
        const vmask atOne = ow == vfloat::broadcast(1.0f);
        const vfloat toPoint = vfloat::broadcast(1.0f) / ow;
        select(atOne, ox, ox * toPoint).store(sx + base);
        select(atOne, oy, oy * toPoint).store(sy + base);
        select(atOne, oz, oz * toPoint).store(sz + base);
        const vfloat kd = vfloat::load(diffuse + base);
        const unsigned lit = (kd > vfloat::zero()).bits() << base;
        std::uint32_t light = 0;
        for (const LightTable::Group& group : lights) {
            for (std::uint32_t i = 0; i < group.count; ++i, ++light) {
                const vfloat lx = vfloat::broadcast(group.x[i]) - px;
                const vfloat ly = vfloat::broadcast(group.y[i]) - py;
                const vfloat lz = vfloat::broadcast(group.z[i]) - pz;
                const vfloat lw = vfloat::broadcast(group.w[i]) - pw;
                const vfloat c = nx * lx + ny * ly + nz * lz;
                const vfloat d = sqrt(lx * lx + ly * ly + lz * lz + lw * lw);
                const vfloat k = vfloat::broadcast(1.0f) / d;
                (lx * k).store(l.x[light] + base);
                (ly * k).store(l.y[light] + base);
                (lz * k).store(l.z[light] + base);
                (lw * k).store(l.w[light] + base);
                d.store(l.limit[light] + base);
                (kd * c / d).store(l.factor[light] + base);
                const vfloat falloff = (d * vfloat::broadcast(group.quadratic[i]) +
                                        vfloat::broadcast(group.linear[i])) *
                                           d +
                                       vfloat::broadcast(group.constant[i]);
                (vfloat::broadcast(1.0f) / falloff).store(l.attenuation[light] + base);
                l.active[light] |= (c > vfloat::zero()).bits() << base & lit;
                // A light not at a point (w = 1 as the point's) is aimed at below.
                l.aimed[light] |= (~(lw == vfloat::zero()).bits() & laneBits) << base;
            }
        }
    }
    {
        std::uint32_t light = 0;
        for (const LightTable::Group& group : lights) {
            for (std::uint32_t i = 0; i < group.count; ++i, ++light) {
                l.active[light] &= used;
                // What passes where nothing is in the way; every lane is read.
                for (std::uint32_t base = 0; base < n; base += lanes) {
                    if ((used >> base & laneBits) == 0) continue;
                    vfloat::broadcast(1.0f).store(l.tr[light] + base);
                    vfloat::broadcast(1.0f).store(l.tg[light] + base);
                    vfloat::broadcast(1.0f).store(l.tb[light] + base);
                }
                if ((group.ownAttenuation >> i & 1u) != 0) {
                    for (unsigned bits = l.active[light]; bits != 0; bits &= bits - 1) {
                        const int p = std::countr_zero(bits);
                        // Light::attenuation(d); a kind of light with its own is asked.
                        l.attenuation[light][p] = group.light[i]->attenuation(l.limit[light][p]);
                    }
                }
                for (unsigned bits = l.active[light] & l.aimed[light]; bits != 0;
                     bits &= bits - 1) {
                    const int p = std::countr_zero(bits);
                    const Vector4 P{w.px[p], w.py[p], w.pz[p], w.pw[p]};
                    Ray ray({sx[p], sy[p], sz[p], 1.0f},
                            Vector4{w.nx[p], w.ny[p], w.nz[p], w.nw[p]}, 1.0f, 1, 1.0f);
                    // The table's copy of the position: the light may have
                    // moved on for the next frame meanwhile.
                    ray.setDirection(Vector4{group.x[i], group.y[i], group.z[i], group.w[i]} - P);
                    l.x[light][p] = ray.direction.x;
                    l.y[light][p] = ray.direction.y;
                    l.z[light][p] = ray.direction.z;
                    l.w[light][p] = ray.direction.w;
                }
            }
        }
    }

    // The lanes whose rays travel through a world of blocked children (a
    // wave's camera rays all do) walk their shadow rays a lane each, every
    // child in turn, each lane the packet walk's operations for its ray.
    FamilyBlocks blocks{};
    FlatScene::Node walkMedium = FlatScene::none;
    unsigned walkable = 0;
    for (unsigned bits = used; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        if (walkMedium == FlatScene::none &&
            scene.laneWalkedWorld(w.medium[i], maxWalkedChildren, blocks)) {
            walkMedium = w.medium[i];
        }
        if (w.medium[i] == walkMedium) walkable |= 1u << i;
    }
    const vfloat epsilon = vfloat::broadcast(hitEpsilon);
    const vfloat one = vfloat::broadcast(1.0f);
    for (std::uint32_t light = 0; light < lightCount; ++light) {
        const unsigned rays = l.active[light] & walkable;
        if (rays == 0) continue;
        shadowRays += static_cast<std::uint64_t>(std::popcount(rays));
        std::uint32_t crossedLanes[n] = {};
        // The lanes whose rays cross something or go beyond the world's surface.
        unsigned unusual = 0;
        for (std::uint32_t base = 0; base < n; base += lanes) {
            const unsigned act = rays >> base & laneBits;
            if (act == 0) continue;
            const vfloat dx = vfloat::load(l.x[light] + base);
            const vfloat dy = vfloat::load(l.y[light] + base);
            const vfloat dz = vfloat::load(l.z[light] + base);
            const vfloat limit = vfloat::load(l.limit[light] + base);
            const vfloat ox = vfloat::load(sx + base);
            const vfloat oy = vfloat::load(sy + base);
            const vfloat oz = vfloat::load(sz + base);
            const LaneRays rays{ox, oy, oz, one, dx, dy, dz};
            // Past the world's own surface: its filter is the scalar walk's.
            unusual |= (vfloat::broadcast(World::hitDistance) < limit).bits() << base;
            const auto record = [&](unsigned hits, std::uint32_t slot, vfloat d) {
                d.store(l.crossedAt[light][slot] + base);
                unusual |= hits << base;
                for (; hits != 0; hits &= hits - 1) {
                    crossedLanes[base + std::countr_zero(hits)] |= 1u << slot;
                }
            };
            for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
                const SphereBlock& block = blocks.spheres[i];
                for (unsigned j = 0; j < 4; ++j) {
                    if ((block.lanes >> j & 1) == 0) continue;
                    vfloat d;
                    if (!laneSphereDistances(block, j, rays, act, d)) continue;
                    const unsigned hits = ((epsilon < d) & (d < limit)).bits() & act;
                    if (hits != 0) record(hits, block.slot[j], d);
                }
            }
            for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
                const PlaneBlock& block = blocks.planes[i];
                for (unsigned j = 0; j < 4; ++j) {
                    if ((block.lanes >> j & 1) == 0) continue;
                    const vfloat d = lanePlaneDistances(block, j, rays);
                    const unsigned hits = ((epsilon < d) & (d < limit)).bits() & act;
                    if (hits != 0) record(hits, block.slot[j], d);
                }
            }
        }
        // A ray that crosses nothing and ends before the world's own surface
        // passes everything: (1, 1, 1), as the lanes were set.
        for (unsigned bits = rays & unusual; bits != 0; bits &= bits - 1) {
            const int p = std::countr_zero(bits);
            float distances[maxWalkedChildren];
            for (unsigned c = crossedLanes[p]; c != 0; c &= c - 1) {
                const int slot = std::countr_zero(c);
                distances[slot] = l.crossedAt[light][slot][p];
            }
            Ray ray({sx[p], sy[p], sz[p], 1.0f}, Vector4{w.nx[p], w.ny[p], w.nz[p], w.nw[p]}, 1.0f,
                    1, 1.0f);
            ray.direction = {l.x[light][p], l.y[light][p], l.z[light][p], l.w[light][p]};
            const Color4 T = scene.transmittanceThrough(walkMedium, ray, l.limit[light][p],
                                                        crossedLanes[p], distances);
            l.tr[light][p] = T.r;
            l.tg[light][p] = T.g;
            l.tb[light][p] = T.b;
        }
    }

    // The other lanes' shadow rays, a point's packet of a group at a time
    // through the scene's packet walk, as the scalar shader casts them.
    unsigned others = 0;
    for (std::uint32_t light = 0; light < lightCount; ++light) {
        others |= l.active[light] & ~walkable;
    }
    for (unsigned points = others; points != 0; points &= points - 1) {
        const int p = std::countr_zero(points);
        const Ray from({sx[p], sy[p], sz[p], 1.0f}, Vector4{w.nx[p], w.ny[p], w.nz[p], w.nw[p]},
                       1.0f, 1, 1.0f);
        FlatScene::OriginTerms terms;
        scene.prepareOrigin(w.medium[p], from.origin, terms);
        std::uint32_t first = 0;
        for (const LightTable::Group& group : lights) {
            ShadowRays packet;
            packet.active = 0;
            for (std::uint32_t i = 0; i < 4; ++i) {
                // Lanes without a light repeat the group's first.
                const std::uint32_t light = first + (i < group.count ? i : 0);
                packet.x[i] = l.x[light][p];
                packet.y[i] = l.y[light][p];
                packet.z[i] = l.z[light][p];
                packet.w[i] = l.w[light][p];
                packet.limit[i] = l.limit[light][p];
                if (i < group.count) packet.active |= (l.active[light] >> p & 1u) << i;
            }
            if (packet.active != 0) {
                Color4 passed[shadowPacketSize];
                scene.transmittances(w.medium[p], from, packet, terms, passed);
                shadowRays += static_cast<std::uint64_t>(std::popcount(packet.active));
                for (unsigned active = packet.active; active != 0; active &= active - 1) {
                    const int i = std::countr_zero(active);
                    l.tr[first + i][p] = passed[i].r;
                    l.tg[first + i][p] = passed[i].g;
                    l.tb[first + i][p] = passed[i].b;
                }
            }
            first += group.count;
        }
    }

    // The light each reaches, added in the lights' order.
    for (std::uint32_t base = 0; base < n; base += lanes) {
        // A part of the wave with no live lane is left alone.
        if ((used >> base & laneBits) == 0) continue;
        vfloat r = vfloat::load(emission + base);
        vfloat g = r;
        vfloat b = r;
        std::uint32_t light = 0;
        for (const LightTable::Group& group : lights) {
            for (std::uint32_t i = 0; i < group.count; ++i, ++light) {
                const unsigned active = l.active[light] >> base & ((1u << lanes) - 1);
                if (active == 0) continue;
                const vfloat tr = vfloat::load(l.tr[light] + base);
                const vfloat tg = vfloat::load(l.tg[light] + base);
                const vfloat tb = vfloat::load(l.tb[light] + base);
                const vmask adds =
                    vmask::fromBits(active) & (vfloat::broadcast(minimumRayWeight) <= tr + tg + tb);
                const vfloat f = vfloat::load(l.factor[light] + base);
                const vfloat a = vfloat::load(l.attenuation[light] + base);
                const Color4& c = group.light[i]->color;
                r = select(adds, r + vfloat::broadcast(c.r) * (tr * f * a), r);
                g = select(adds, g + vfloat::broadcast(c.g) * (tg * f * a), g);
                b = select(adds, b + vfloat::broadcast(c.b) * (tb * f * a), b);
            }
        }
        r.storeu(w.r + base);
        g.storeu(w.g + base);
        b.storeu(w.b + base);
    }
}

void closestWave(const FlatScene& scene, FlatScene::Node medium, const ShadeWave& w) {
    FamilyBlocks blocks{};
    scene.laneWalkedWorld(medium, maxWalkedChildren, blocks);
    const vfloat epsilon = vfloat::broadcast(hitEpsilon);
    const vfloat infinity = vfloat::broadcast(__builtin_inff());
    const FlatScene::Node firstChild = scene.firstChild(medium);
    // The balls are walked before the planes, each kind in the family's
    // order: where every ball comes before every plane, that is the
    // family's order.
    const bool inOrder = blocks.sphereBlockCount == 0 || blocks.planeBlockCount == 0 ||
                         blocks.spheres[blocks.sphereBlockCount - 1]
                                 .slot[std::bit_width(static_cast<unsigned>(
                                           blocks.spheres[blocks.sphereBlockCount - 1].lanes)) -
                                       1] < blocks.planes[0].slot[0];
    for (std::uint32_t base = 0; base < n; base += lanes) {
        if ((w.live >> base & ((1u << lanes) - 1)) == 0) continue;
        const vfloat dx = vfloat::loadu(w.dx + base);
        const vfloat dy = vfloat::loadu(w.dy + base);
        const vfloat dz = vfloat::loadu(w.dz + base);
        const vfloat ox = vfloat::loadu(w.ox + base);
        const vfloat oy = vfloat::loadu(w.oy + base);
        const vfloat oz = vfloat::loadu(w.oz + base);
        const vfloat ow = vfloat::loadu(w.ow + base);
        const LaneRays rays{ox, oy, oz, ow, dx, dy, dz};
        // The nearest so far, and its place in the family: the walk's rule,
        // nearer, or as near and earlier (a first hit is nearer than
        // infinity or, at infinity, earlier than no place).
        vfloat best = infinity;
        vfloat bestSlot = infinity;
        const auto take = [&](vfloat d, std::uint32_t slot) {
            const vfloat place = vfloat::broadcast(static_cast<float>(slot));
            // Children met in the family's order: a later one as near is never taken.
            const vmask nearer =
                inOrder ? (epsilon < d) & (d < best)
                        : (epsilon < d) & ((d < best) | ((d == best) & (place < bestSlot)));
            best = select(nearer, d, best);
            bestSlot = select(nearer, place, bestSlot);
        };
        for (std::uint32_t i = 0; i < blocks.sphereBlockCount; ++i) {
            const SphereBlock& block = blocks.spheres[i];
            for (unsigned j = 0; j < 4; ++j) {
                if ((block.lanes >> j & 1) == 0) continue;
                vfloat d;
                if (!laneSphereDistances(block, j, rays, (1u << lanes) - 1, d)) continue;
                take(d, block.slot[j]);
            }
        }
        for (std::uint32_t i = 0; i < blocks.planeBlockCount; ++i) {
            const PlaneBlock& block = blocks.planes[i];
            for (unsigned j = 0; j < 4; ++j) {
                if ((block.lanes >> j & 1) == 0) continue;
                take(lanePlaneDistances(block, j, rays), block.slot[j]);
            }
        }
        // Then the world's own surface, as closestHits weighs it: the child
        // only where it is nearer.
        const vmask child = (bestSlot < infinity) & (best < vfloat::broadcast(World::hitDistance));
        alignas(64) float distance[lanes], slot[lanes];
        select(child, best, vfloat::broadcast(World::hitDistance)).store(distance);
        bestSlot.store(slot);
        const unsigned children = child.bits();
        for (unsigned bits = w.live >> base & ((1u << lanes) - 1); bits != 0; bits &= bits - 1) {
            const int k = std::countr_zero(bits);
            w.distance[base + k] = distance[k];
            w.node[base + k] = (children >> k & 1) != 0
                                   ? firstChild + static_cast<FlatScene::Node>(slot[k])
                                   : medium;
        }
    }
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
