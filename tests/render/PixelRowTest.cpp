#include "render/output/PixelRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "material/Texture.h"
#include "render/output/SurfaceColors.h"
#include "render/output/ToneTable.h"
#include "render/trace/FlatScene.h"
#include "scene/Plane.h"
#include "scene/World.h"
#include "tests/TgaTestFile.h"
#include "tests/render/SimdTargets.h"

namespace {

// A room of two image walls, a plain one and one whose material is asked
// (a derived texture), so that rows mix every way a pixel finds its colour.
struct Surfaces {
    Surfaces()
        : image(TgaTestFile::image(128, 128,
                                   [](std::uint32_t x, std::uint32_t row) {
                                       return std::array<std::uint8_t, 3>{
                                           static_cast<std::uint8_t>(x * 2),
                                           static_cast<std::uint8_t>(row + x),
                                           static_cast<std::uint8_t>(255 - row)};
                                   })
                    .write("walls.tga")),
          brick({}, image.c_str(), 0.5f, 1, 0, 0, 0, 0, 0),
          wood({}, image.c_str(), 0.5f, 1, 0, 0, 0, 0.3f, 0),
          striped(image.c_str()),
          plain({}, {0.9f, 0.8f, 0.3f, 1}, 0.5f, 1, 0, 0, 0, 0, 0),
          world(&plain, 1.0f) {
        wood.setScale(96.0f, 300.0f);
        for (Material* m : std::initializer_list<Material*>{&brick, &wood, &striped, &plain}) {
            world.addChild(std::make_unique<Plane>(Vector4{0, 0, 0, 1}, Vector4{1, 0, 0, 0},
                                                   Vector4{0, 1, 0, 0}, m, 1.0f),
                           false);
        }
        scene.build(world);
        colors.build(scene);
        tone.build(1.3f, 2.2f);
    }
    // Its own colour answer, so the table must ask it.
    struct Striped : Texture {
        // Material is a virtual base: the most derived class builds it.
        explicit Striped(const char* file)
            : Material({}, {1, 1, 1, 1}, 0.5f, 1, 0, 0, 0, 0, 0),
              Texture({}, file, 0.5f, 1, 0, 0, 0, 0, 0) {}
        Color4 getColor(float u, float v) const override {
            Color4 c = Texture::getColor(u, v);
            c.g = std::fmod(std::fabs(u), 1.0f);
            return c;
        }
    };
    const SceneObject* object(FlatScene::Node node) const { return scene.object(node); }

    // Declared before the textures because members are built in this order and their constructors
    // take its characters; world follows plain for the same reason.
    std::string image;
    Texture brick;
    Texture wood;
    Striped striped;
    PlainMaterial plain;
    World world;
    FlatScene scene;
    SurfaceColors colors;
    ToneTable tone;
};

// The rules every writer follows, one pixel at a time.
void writeOneByOne(const SampleRecord* samples, std::uint32_t count, const SurfaceColors& surfaces,
                   const ToneTable& tone, Color4*, std::uint32_t* pixels) {
    writePixelsOneByOne(samples, 0, count, surfaces, tone, pixels);
}

std::vector<std::uint32_t> written(PixelRowWriter write, const std::vector<SampleRecord>& row,
                                   const Surfaces& surfaces) {
    std::vector<Color4> scratch(row.size());
    // Both writers start from the same filler, so a pixel that only one of them leaves unwritten
    // can show as a difference.
    std::vector<std::uint32_t> pixels(row.size(), 0xdeadbeefu);
    write(row.data(), static_cast<std::uint32_t>(row.size()), surfaces.colors, surfaces.tone,
          scratch.data(), pixels.data());
    return pixels;
}

// Every target's writer gives the bytes of the pixels one by one (AVX-512's
// with and without its byte lookups), for rows whose groups show one
// surface, two, none, an asked material, a secondary
// surface or not, and colours and coordinates out of every range.
TEST(PixelRow, EveryTargetWritesThePixelsOneByOne) {
    const Surfaces surfaces;
    const SceneObject* brick = surfaces.object(1);
    const SceneObject* wood = surfaces.object(2);
    const SceneObject* striped = surfaces.object(3);
    const SceneObject* plain = surfaces.object(4);
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         -3.5f,
                         1e9f,
                         300.0f,
                         -0.0f,
                         std::numeric_limits<float>::denorm_min()};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> wide(-40.0f, 40.0f);
    const SceneObject* const kinds[] = {brick, wood, striped, plain, nullptr};
    for (std::uint32_t count : {1u, 3u, 4u, 7u, 8u, 9u, 16u, 17u, 33u, 203u, 640u}) {
        for (int layout = 0; layout < 4; ++layout) {
            std::vector<SampleRecord> row(count);
            for (std::uint32_t x = 0; x < count; ++x) {
                SampleRecord& s = row[x];
                // Long runs of one surface, short ones, or every pixel its own.
                const std::uint32_t run = layout == 0 ? 64 : layout == 1 ? 5 : layout == 2 ? 1 : 24;
                s.object = layout == 3 ? brick : kinds[(x / run) % 5];
                s.u = wide(random);
                s.v = wide(random);
                s.color = {unit(random) * 3, unit(random), unit(random) * 0.2f, 0};
                if ((x / (run + 3)) % 3 != 0) {
                    s.secondaryObject = kinds[(x / (run + 3)) % 4];
                    s.secondaryU = wide(random);
                    s.secondaryV = wide(random);
                    s.secondaryColor = {unit(random), unit(random) * 2, unit(random), 0};
                }
                if (x % 29 == 11) s.color.g = odd[x % 8];
                if (x % 31 == 5) s.secondaryColor.b = odd[(x / 3) % 8];
                if (x % 37 == 2) s.u = odd[(x / 5) % 8];
            }
            const std::vector<std::uint32_t> base = written(writeOneByOne, row, surfaces);
            for (SimdTarget target : supportedSimdTargets()) {
                EXPECT_EQ(written(pixelRowWriter(target, false), row, surfaces), base)
                    << simdTargetName(target) << ", " << count << " pixels, layout " << layout;
            }
            if (avx512ByteLookupsSupported()) {
                EXPECT_EQ(written(pixelRowWriter(SimdTarget::Avx512, true), row, surfaces), base)
                    << "avx512 byte lookups, " << count << " pixels, layout " << layout;
            }
        }
    }
}

}  // namespace
