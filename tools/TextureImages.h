#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tools/RgbImage.h"

// The demo's colour textures and height images. Each is a 128 x 128 tile that
// repeats without a seam (the room repeats them every 128 units), painted from
// fixed seeds so that every run writes the same bytes.
inline constexpr std::uint32_t textureSide = 128;

RgbImage makeBrickTexture();   // texbric3.tga: red-brown bricks, lighter mortar
RgbImage makeBrickHeights();   // bumbric2.tga: the same bricks raised, mortar low
RgbImage makeWoodTexture();    // texwood.tga: floor boards with grain
RgbImage makeGreenTexture();   // texgreen.tga: green stucco for the ceiling
RgbImage makeMarbleTexture();  // texmarble.tga: light marble wrapped once round a ball
RgbImage makeWaterHeights();   // bumwater.tga: interfering ripples

// Every tile with the name the program reads it by, in one list for the
// generator, its tests and the fuzzers' seeds. Height images' names start
// with "bum".
struct TextureTile {
    std::string_view name;
    RgbImage (*make)();
    bool isHeightImage() const { return name.starts_with("bum"); }
};
std::span<const TextureTile> textureTiles();
