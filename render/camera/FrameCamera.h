#pragma once

#include <cstdint>

#include "core/Maths.h"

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
    // The unit directions of the rays through image points (xs[i], y),
    // several at a time, each exactly as Camera::rayThroughPixel aims it.
    void aimRays(const std::uint32_t* xs, std::uint32_t count, std::uint32_t y,
                 Vector4* directions) const;
};
