#pragma once

#include <array>
#include <memory>

#include "scene/LightList.h"
#include "scene/World.h"

class DataSearch;
class Light;
class Material;
class Renderer;

// The demo's fixed scene: a closed room of six textured half-spaces, three
// marble balls with a glass ball on top, and three coloured lights. The
// materials, then the world, then the lights are created; the members are
// declared in that order, so they are destroyed in reverse: the lights, the
// world with its objects, the materials from the last to the first. (The
// light list itself exists, empty, from the start; nothing can tell.)
class DemoScene {
public:
    // Reads the images where `images` finds them; a missing or unusable image
    // leaves its material with the documented fallback.
    explicit DemoScene(const DataSearch& images);
    ~DemoScene();

    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

    // The room's walls stand at x and y = +-roomHalfWidth, its floor at z = 0
    // and its ceiling at z = roomHeight.
    static constexpr double roomHalfWidth = 256.0;
    static constexpr double roomHeight = 256.0;

    // The renderer settings that hold for the whole run; the animation
    // replaces the camera placement before the first frame.
    static void configure(Renderer& renderer);

    // Camera and lights at time t (the clock's seconds x 0.1, as animationTime gives it).
    void animate(Renderer& renderer, float t);

    // The animation's time for a clock reading in seconds: a tenth of it,
    // exactly as a float up to 112 566 s (over 31 hours) either way. Beyond,
    // the flight repeats: every motion in it turns a whole number of times in
    // 400 pi (about 1257) units, so the time is taken back by whole periods
    // into the last one before that bound. Frames stay apart as they do
    // there (a float's steps of about 0.001) at any reading, where a tenth
    // of a large reading as a float would stand still.
    static float animationTime(double seconds);

    const World& root() const { return *world; }
    const LightList& lightList() const { return lights; }

private:
    std::array<std::unique_ptr<Material>, 7> materials;
    std::unique_ptr<World> world;
    LightList lights;
    std::array<Light*, 3> movingLights{};
};
