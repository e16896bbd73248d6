// Built once per target: see render/simd/KernelBegin.h.
#include "render/camera/FrameCamera.h"

#include "render/simd/KernelBegin.h"

namespace KESTONIA_KERNEL_NS {

void aimRayLanes(const FrameCamera& camera, const std::uint32_t* xs, std::uint32_t count,
                 std::uint32_t y, const AimedLanes& out) {
    const vfloat half = vfloat::broadcast(camera.halfWidth);
    const vfloat b = vfloat::broadcast(static_cast<float>(y) - camera.halfHeight);
    const vfloat c = vfloat::broadcast(static_cast<float>(camera.planeDistance));
    const vfloat zero = vfloat::zero();
    // One row of the view matrix applied to (a, b, c, 0), left to right. Only
    // a changes along the row: the other three products are the same for
    // every point, so they are worked out once (the sums keep their order).
    struct Row {
        vfloat m0, mb, mc, mz;
    };
    const auto row = [&](const float* m) {
        return Row{vfloat::broadcast(m[0]), vfloat::broadcast(m[1]) * b,
                   vfloat::broadcast(m[2]) * c, vfloat::broadcast(m[3]) * zero};
    };
    const Row rows[3] = {row(camera.view[0]), row(camera.view[1]), row(camera.view[2])};
    const auto component = [](const Row& r, vfloat a) { return r.m0 * a + r.mb + r.mc + r.mz; };
    for (std::uint32_t i = 0; i < count; i += lanes) {
        // Lanes past the end take whatever the queue holds there; they are
        // stored into the guard and never read. Every x is below 2^24, so the
        // conversion is the scalar one.
        const vfloat a =
            vfloat::fromIntegers(vint::loadu(reinterpret_cast<const std::int32_t*>(xs + i))) - half;
        const vfloat x = component(rows[0], a);
        const vfloat yy = component(rows[1], a);
        const vfloat z = component(rows[2], a);
        // Ray::setDirection's normalisation, w = 0 included.
        const vfloat k = vfloat::broadcast(1.0f) / sqrt(x * x + yy * yy + z * z + zero * zero);
        (x * k).storeu(out.x + i);
        (yy * k).storeu(out.y + i);
        (z * k).storeu(out.z + i);
        (zero * k).storeu(out.w + i);
    }
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
