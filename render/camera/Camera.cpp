#include "render/camera/Camera.h"

#include <cmath>
#include <limits>

Camera::Camera(std::uint32_t width, std::uint32_t height)
    : position{0.0f, 0.0f, 0.0f, 1.0f},
      right{1.0f, 0.0f, 0.0f, 0.0f},
      up{0.0f, 1.0f, 0.0f, 0.0f},
      forward{0.0f, 0.0f, 1.0f, 0.0f},
      // The identity matches the initial basis until the first setUp or lookAt.
      viewMatrix{{1.0f, 0.0f, 0.0f, 0.0f},
                 {0.0f, 1.0f, 0.0f, 0.0f},
                 {0.0f, 0.0f, 1.0f, 0.0f},
                 {0.0f, 0.0f, 0.0f, 1.0f}},
      width(width),
      height(height),
      planeDistance(0),
      viewScale(5.0f) {
    setViewScale(5.0f);
}

void Camera::setPosition(const Vector4& p) { position = toPoint(p); }

void Camera::setUp(const Vector4& upVector) {
    up = normalized(upVector);
    rebuildBasis();
}

void Camera::lookAt(const Vector4& target) {
    forward = target - position;
    rebuildBasis();
}

void Camera::lookAt(const Vector4& target, const Vector4& upVector) {
    up = upVector;
    forward = target - position;
    rebuildBasis();
}

void Camera::rebuildBasis() {
    right = cross3(up, forward);
    // The new up is perpendicular to forward even when the given one was not.
    up = cross3(forward, right);
    normalize(right);
    normalize(up);
    normalize(forward);
    const Vector4* columns[3] = {&right, &up, &forward};
    const float Vector4::*rows[4] = {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            viewMatrix[row][column] = columns[column]->*rows[row];
        }
        viewMatrix[row][3] = row == 3 ? 1.0f : 0.0f;
    }
}

void Camera::setViewScale(float scale) {
    viewScale = scale;
    // The sum of squares wraps like the 32-bit unsigned value it is.
    const std::uint32_t squares = width * width + height * height;
    const float distance = scale * std::sqrt(static_cast<float>(squares));
    // Truncated toward zero; a value no unsigned can hold is kept inside the range.
    if (!(distance > 0.0f)) {
        planeDistance = 0;
    } else if (distance >= static_cast<float>(std::numeric_limits<std::uint32_t>::max())) {
        planeDistance = std::numeric_limits<std::uint32_t>::max();
    } else {
        planeDistance = static_cast<std::uint32_t>(distance);
    }
}

Vector4 Camera::viewDirection(float a, float b) const {
    const float c = static_cast<float>(planeDistance);
    return {viewMatrix[0][0] * a + viewMatrix[0][1] * b + viewMatrix[0][2] * c +
                viewMatrix[0][3] * 0.0f,
            viewMatrix[1][0] * a + viewMatrix[1][1] * b + viewMatrix[1][2] * c +
                viewMatrix[1][3] * 0.0f,
            viewMatrix[2][0] * a + viewMatrix[2][1] * b + viewMatrix[2][2] * c +
                viewMatrix[2][3] * 0.0f,
            0.0f};
}

Ray Camera::rayThroughPixel(std::uint32_t x, std::uint32_t y) const {
    // No half-pixel shift: the image point (width/2, height/2) looks along forward.
    const float a = static_cast<float>(x) - (static_cast<float>(width) * 0.5f - subPixelRight);
    const float b = static_cast<float>(y) - (static_cast<float>(height) * 0.5f - subPixelDown);
    return Ray(position, viewDirection(a, b), 1, 1.0f);
}
