#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "material/Material.h"
#include "render/frame/Renderer.h"
#include "scene/LightList.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"
#include "scene/World.h"

// The demo's room, balls and lights with plain materials: a scene with
// silhouettes, shadows, a mirror-like floor and a glass ball, and no image files.
struct TestRoom {
    // The room as the demo has it, with the demo's three lights.
    TestRoom() : TestRoom(Unbuilt{}) {
        build({});
        for (Color4 color : {Color4{1.5f, 1, 1, 1}, Color4{0, 1.5f, 0, 1}, Color4{0, 0, 1.5f, 1}}) {
            lights.append(
                std::make_unique<Light>(Vector4{0, 0, 230, 1}, color, 0.0f, 0.001f, 0.00005f));
        }
    }

    // A variant's start: the plain materials made, no object and no light
    // yet; the variant adds its own materials, then builds.
    struct Unbuilt {};
    explicit TestRoom(Unbuilt) {
        sky = plain({1, 0, 1, 1}, 0, 1000, 0, 0);
        wall = plain({0.7f, 0.4f, 0.3f, 1}, 1, 0, 0, 0);
        floor = plain({0.6f, 0.45f, 0.3f, 1}, 0.5f, 0, 0.2f, 0);
        ceiling = plain({0.3f, 0.6f, 0.3f, 1}, 0.9f, 0, 0, 0);
        marble = plain({0.8f, 0.8f, 0.75f, 1}, 0.5f, 0, 0, 0);
        glass = plain({1, 1, 0.6f, 1}, 0, 0, 0.2f, 0.95f);
    }

    Material* plain(Color4 color, float diffuse, float emission, float reflection,
                    float transmission) {
        return own(std::make_unique<PlainMaterial>(Vector2{}, color, 0.5f, diffuse, 0.0f, 0.0f,
                                                   emission, reflection, transmission));
    }
    Material* own(std::unique_ptr<Material> material) {
        materials.push_back(std::move(material));
        return materials.back().get();
    }

    // What a variant puts in place of the plain materials: the wall at -x's
    // and each marble ball's (null keeps the plain one).
    struct Surfaces {
        Material* westWall = nullptr;
        Material* balls[3] = {};
    };
    void build(const Surfaces& surfaces) {
        world = std::make_unique<World>(sky, 1.0f);
        auto plane = [this](Vector4 p, Vector4 u, Vector4 v, Material* m) {
            world->addChild(std::make_unique<Plane>(p, u, v, m, 1.0f), false);
        };
        plane({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, floor);
        plane({0, 0, 256, 1}, {-1, 0, 0, 0}, {0, 1, 0, 0}, ceiling);
        plane({-256, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0},
              surfaces.westWall ? surfaces.westWall : wall);
        plane({256, 0, 0, 1}, {0, -1, 0, 0}, {0, 0, 1, 0}, wall);
        plane({0, -256, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0}, wall);
        plane({0, 256, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, wall);
        auto ball = [this](Vector4 c, Material* m) {
            return world->addChild(std::make_unique<Sphere>(c, 32.5f, m, 1.5f), true);
        };
        const Vector4 marbles[] = {{-37, 0, 32, 1}, {18.5f, -32, 32, 1}, {18.5f, 32, 32, 1}};
        for (int i = 0; i < 3; ++i) {
            ball(marbles[i], surfaces.balls[i] ? surfaces.balls[i] : marble);
        }
        glassBall = ball({0, 0, 84, 1}, glass);
    }

    // The demo's renderer settings: depth 16, exposure 3, half-diagonal view.
    static void configure(Renderer& renderer) {
        renderer.setMaxDepth(16);
        renderer.setExposure(3.0f);
        renderer.camera.setViewScale(0.5f);
    }

    // Camera and lights as the demo places them at time t (seconds x 0.1).
    void place(Renderer& renderer, float t) {
        renderer.camera.setPosition(
            {230 * std::cos(t), 230 * std::sin(t), 100 * std::sin(0.1f * t) + 152, 1});
        renderer.camera.lookAt({240 * std::sin(0.55f * t), -128 * std::cos(0.6f * t),
                                48 * std::cos(0.05f * t) + 64, 1},
                               {0, std::cos(0.005f * t), -1, 0});
        Light* light = lights.first();
        light->position = {0, 230 * std::cos(1.6f * t), 230, 1};
        light = lights.next();
        light->position = {230, -230, 100 * std::cos(2.1f * t) + 128, 1};
        light = lights.next();
        light->position = {230 * std::cos(3.25f * t), -230, 230, 1};
    }

    std::vector<std::unique_ptr<Material>> materials;
    Material *sky, *wall, *floor, *ceiling, *marble, *glass;
    std::unique_ptr<World> world;
    const SceneObject* glassBall = nullptr;
    LightList lights;
};
