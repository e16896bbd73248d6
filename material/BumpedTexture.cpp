#include "material/BumpedTexture.h"

namespace {

const Color4 white{1.0f, 1.0f, 1.0f, 0.0f};

}  // namespace

// The virtual base is built here, once; the values the two bases would pass
// to it are ignored by the language, so they repeat the same ones.
BumpedTexture::BumpedTexture(const char* bumpFileName, const char* textureFileName, float ambient,
                             float diffuse, float specular, float specularPower, float emission,
                             float reflection, float transmission)
    : Material(Vector2{}, white, ambient, diffuse, specular, specularPower, emission, reflection,
               transmission),
      Texture(Vector2{}, textureFileName, ambient, diffuse, specular, specularPower, emission,
              reflection, transmission),
      BumpMap(bumpFileName, white, ambient, diffuse, specular, specularPower, emission, reflection,
              transmission) {}

BumpedTexture::~BumpedTexture() = default;
