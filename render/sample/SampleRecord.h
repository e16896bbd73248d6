// render/sample: what every stage passes on: the samples of the grid, how
// each was obtained, and what a frame cost in rays.
#pragma once

#include "core/Maths.h"

class SceneObject;

// One traced or interpolated sample. It keeps light and texture coordinates
// rather than final colours, so lighting can be interpolated between samples
// while the surface colours are still looked up per pixel. Its displayed
// colour is (color + secondaryColor x colour of secondaryObject) x colour of object.
// Exactly one cache line, and aligned to one, so that no sample spans two.
struct alignas(64) SampleRecord {
    Color4 color{};
    const SceneObject* object = nullptr;
    float u = 0.0f;
    float v = 0.0f;
    Color4 secondaryColor{};
    const SceneObject* secondaryObject = nullptr;
    float secondaryU = 0.0f;
    float secondaryV = 0.0f;
};

static_assert(sizeof(SampleRecord) == 64);
