#pragma once

#include <cstdint>

#include "core/Maths.h"
#include "render/simd/KernelTargets.h"

class Camera;

// The camera as a frame copies it at its start, so that the camera may move
// on for the next frame meanwhile; it aims the frame's camera rays.
struct FrameCamera {
    Vector4 eye;
    Vector4 forward;
    // The camera's view matrix, without its last row, and plane distance.
    float view[3][4];
    std::uint32_t planeDistance;
    float halfWidth;
    float halfHeight;

    void copy(const Camera& camera);
};

// Where aimed rays' directions go, a component to an array, a ray to a lane.
struct AimedLanes {
    float *x, *y, *z, *w;
};

// The unit directions of the rays through image points (xs[i], y), a lane
// each, exactly as Camera::rayThroughPixel aims them. xs and `out` have room
// for count rounded up to the target's lanes (16 always does): the lanes past
// count are written with directions of no use.
using AimRayLanesKernel = void (*)(const FrameCamera& camera, const std::uint32_t* xs,
                                   std::uint32_t count, std::uint32_t y, const AimedLanes& out);

KESTONIA_KERNEL_FOR_EACH_TARGET(void aimRayLanes(const FrameCamera& camera, const std::uint32_t* xs,
                                                 std::uint32_t count, std::uint32_t y,
                                                 const AimedLanes& out);)

// The kernel built for the target, which this processor must run.
inline AimRayLanesKernel aimRayLanesKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, aimRayLanes);
}
