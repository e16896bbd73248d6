#include "render/camera/FrameCamera.h"

#include <algorithm>

#include "render/camera/Camera.h"

void FrameCamera::copy(const Camera& camera) {
    eye = camera.position;
    forward = camera.forward;
    for (int row = 0; row < 3; ++row) std::copy_n(camera.viewMatrix[row], 4, view[row]);
    planeDistance = camera.planeDistance;
    // The sub-pixel offset moves the image's centre the other way.
    halfWidth = static_cast<float>(camera.width) * 0.5f - camera.subPixelRight;
    halfHeight = static_cast<float>(camera.height) * 0.5f - camera.subPixelDown;
}
