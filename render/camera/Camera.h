// render/camera: where the picture is seen from, and the copy of it each
// frame takes to aim its camera rays.
#pragma once

#include <cstdint>

#include "core/Maths.h"
#include "core/Ray.h"

// Where the picture is seen from: the camera's position and basis, its view
// matrix and the distance of the image plane, and the ray through each point.
class Camera {
public:
    // For a picture of this size, which fixes the plane distance's scale.
    Camera(std::uint32_t width, std::uint32_t height);

    // The basis is rebuilt by setUp and both lookAt forms, not by setPosition.
    void setPosition(const Vector4& p);
    void setUp(const Vector4& upVector);
    void lookAt(const Vector4& target);
    void lookAt(const Vector4& target, const Vector4& upVector);
    void setViewScale(float scale);
    // The camera ray through image point (x, y); x and y may equal width and height.
    Ray rayThroughPixel(std::uint32_t x, std::uint32_t y) const;
    // Every camera ray aimed this far right and down of its pixel, in pixels
    // (a supersampled picture's samples; 0 and 0 by default, exactly the
    // picture without it).
    void setSubPixelOffset(float right, float down) {
        subPixelRight = right;
        subPixelDown = down;
    }

    Vector4 position;
    Vector4 right;
    // Points toward the bottom of the picture: rows are numbered from the top.
    Vector4 up;
    Vector4 forward;
    // Row-major; its columns are right, up, forward and (0, 0, 0, 1).
    float viewMatrix[4][4];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t planeDistance;
    float viewScale;
    float subPixelRight = 0.0f;
    float subPixelDown = 0.0f;

private:
    void rebuildBasis();
    // The view matrix applied to the image-plane point (a, b), not normalised.
    Vector4 viewDirection(float a, float b) const;
};
