#pragma once

#include <cstdint>

#include "render/camera/FrameCamera.h"
#include "render/trace/FlatScene.h"

class LightTable;
class SurfaceColors;

// What all threads of a frame share: the frame's own copies of the scene, its
// surface colours, the lights and the camera, taken at its start, and the
// pixels it draws into.
struct FrameShare {
    const FlatScene* scene;
    const SurfaceColors* surfaceColors;
    const LightTable* lights;
    FlatScene::Node startMedium;
    // Null when there is nothing to show into.
    std::uint32_t* pixels;
    FrameCamera camera;
};
