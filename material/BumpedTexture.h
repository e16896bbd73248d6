#pragma once

#include "material/BumpMap.h"
#include "material/Texture.h"

// A texture with a height image over one shared set of material values. Each
// base keeps its own size and scale, so callers name the one they mean, e.g.
// `bricks.Texture::setScale(1, 1)` for the colour image.
class BumpedTexture : public Texture, public BumpMap {
public:
    // Loads the texture first (its average becomes the shared colour), then
    // the height image.
    BumpedTexture(const char* bumpFileName, const char* textureFileName, float ambient,
                  float diffuse, float specular, float specularPower, float emission,
                  float reflection, float transmission);
    // The height tables go first, the texel table after them (reverse order of
    // the bases).
    ~BumpedTexture() override;
};
