#include "app/DemoScene.h"

#include <cmath>
#include <numbers>
#include <string>

#include "app/DataSearch.h"
#include "core/RoundedMaths.h"
#include "material/BumpMap.h"
#include "material/BumpedTexture.h"
#include "material/Material.h"
#include "material/Texture.h"
#include "render/frame/Renderer.h"
#include "scene/Light.h"
#include "scene/Plane.h"
#include "scene/Sphere.h"

DemoScene::DemoScene(const DataSearch& images) {
    auto file = [&images](const char* name) { return images.imagePath(name); };

    // Coefficients in the constructors' order: ambient, diffuse, specular,
    // specularPower, emission, reflection, transmission. The background glows
    // magenta so that any ray escaping the room would show at once.
    materials[0] = std::make_unique<PlainMaterial>(Vector2{0, 0}, Color4{1, 0, 1, 1}, 0.0f, 0.0f,
                                                   0.0f, 0.0f, 1000.0f, 0.0f, 0.0f);
    auto bricks =
        std::make_unique<BumpedTexture>(file("bumbric2.tga").c_str(), file("texbric3.tga").c_str(),
                                        1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // One texel per unit on the room's surfaces; the balls keep the scale
    // that wraps their image once around them.
    bricks->Texture::setScale(1.0f, 1.0f);
    materials[1] = std::move(bricks);
    auto wood = std::make_unique<Texture>(Vector2{0, 0}, file("texwood.tga").c_str(), 0.5f, 0.5f,
                                          0.8f, 100.0f, 0.0f, 0.2f, 0.0f);
    wood->setScale(1.0f, 1.0f);
    materials[2] = std::move(wood);
    auto green = std::make_unique<Texture>(Vector2{0, 0}, file("texgreen.tga").c_str(), 0.0f, 0.9f,
                                           0.1f, 5.0f, 0.0f, 0.0f, 0.0f);
    green->setScale(1.0f, 1.0f);
    materials[3] = std::move(green);
    materials[4] = std::make_unique<Texture>(Vector2{0, 0}, file("texmarble.tga").c_str(), 0.5f,
                                             0.5f, 0.9f, 100.0f, 0.0f, 0.0f, 0.0f);
    materials[5] = std::make_unique<PlainMaterial>(Vector2{0, 0}, Color4{1, 1, 0.6f, 1}, 0.0f, 0.0f,
                                                   0.4f, 100.0f, 0.0f, 0.2f, 0.95f);
    // Built and loaded like the others, though nothing in the scene uses it.
    materials[6] =
        std::make_unique<BumpMap>(file("bumwater.tga").c_str(), Color4{0.8f, 0.9f, 1.0f, 1}, 0.0f,
                                  0.0f, 0.3f, 100.0f, 0.0f, 0.0f, 1.0f);

    world = std::make_unique<World>(materials[0].get(), 1.0f);
    // Each plane's axisU x axisV points into the room, so its solid side is outside.
    auto plane = [this](Vector4 position, Vector4 axisU, Vector4 axisV, int material) {
        world->addChild(
            std::make_unique<Plane>(position, axisU, axisV, materials[material - 1].get(), 1.0f),
            false);
    };
    plane({0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, 3);
    plane({0, 0, 256, 1}, {-1, 0, 0, 0}, {0, 1, 0, 0}, 4);
    plane({-256, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, 2);
    plane({256, 0, 0, 1}, {0, -1, 0, 0}, {0, 0, 1, 0}, 2);
    plane({0, -256, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0}, 2);
    plane({0, 256, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, 2);
    // The balls go to the front, so the top ball comes first and wins ties.
    auto ball = [this](Vector4 centre, int material) {
        world->addChild(
            std::make_unique<Sphere>(centre, 32.5f, materials[material - 1].get(), 1.5f), true);
    };
    ball({-37, 0, 32, 1}, 5);
    ball({18.5f, -32, 32, 1}, 5);
    ball({18.5f, 32, 32, 1}, 5);
    ball({0, 0, 84, 1}, 6);

    auto light = [this](Vector4 position, Color4 color) {
        return lights.append(std::make_unique<Light>(position, color, 0.0f, 0.001f, 0.00005f));
    };
    movingLights[0] = light({0, 0, 230, 1}, {1.5f, 1, 1, 1});
    movingLights[1] = light({230, -230, 230, 1}, {0, 1.5f, 0, 1});
    movingLights[2] = light({-230, -230, 230, 1}, {0, 0, 1.5f, 1});
}

DemoScene::~DemoScene() = default;

void DemoScene::configure(Renderer& renderer) {
    renderer.setMaxDepth(16);
    renderer.setExposure(3.0f);
    renderer.camera.setPosition({230, -32, 64, 1});
    renderer.camera.setUp({0, 0, -1, 1});
    renderer.camera.lookAt({0, 0, 32, 1});
    renderer.camera.setViewScale(0.5f);
}

void DemoScene::animate(Renderer& renderer, float t) {
    // The camera circles at radius 230 once every ~63 s while its height swings
    // between 52 and 252, so it stays inside the room and outside every ball.
    Camera& camera = renderer.camera;
    camera.setPosition({230.0f * roundedCos(t), 230.0f * roundedSin(t),
                        100.0f * roundedSin(0.1f * t) + 152.0f, 1.0f});
    camera.lookAt({240.0f * roundedSin(0.55f * t), -128.0f * roundedCos(0.6f * t),
                   48.0f * roundedCos(0.05f * t) + 64.0f, 1.0f},
                  {0.0f, roundedCos(0.005f * t), -1.0f, 0.0f});
    movingLights[0]->position = {0.0f, 230.0f * roundedCos(1.6f * t), 230.0f, 1.0f};
    movingLights[1]->position = {230.0f, -230.0f, 100.0f * roundedCos(2.1f * t) + 128.0f, 1.0f};
    movingLights[2]->position = {230.0f * roundedCos(3.25f * t), -230.0f, 230.0f, 1.0f};
}

float DemoScene::animationTime(double seconds) {
    // The camera's turn is 1, the slowest motions 0.05 and 0.005, the others
    // whole multiples of 0.005 (0.1, 0.55, 0.6, 1.6, 2.1, 3.25): all of them
    // repeat after 2 pi / 0.005.
    constexpr double period = 400.0 * std::numbers::pi;
    constexpr double kept = 10000.0;  // the start of the last period taken as it is
    const double t = seconds * 0.1;
    if (std::abs(t) < kept + period) return static_cast<float>(t);
    // fmod is exact, so the same reading always gives the same picture.
    const double reduced = kept + std::fmod(std::abs(t) - kept, period);
    return static_cast<float>(t < 0.0 ? -reduced : reduced);
}
