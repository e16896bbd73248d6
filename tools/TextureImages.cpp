#include "tools/TextureImages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/PeriodicNoise.h"

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;
constexpr double side = textureSide;

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

struct Colour {
    double r, g, b;
};

Colour mix(const Colour& a, const Colour& b, double t) {
    return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

Colour scaled(const Colour& c, double k) { return {c.r * k, c.g * k, c.b * k}; }

Rgb toRgb(const Colour& c) { return ::toRgb(c.r, c.g, c.b); }

template <typename Paint>
RgbImage paint(Paint paintPixel) {
    RgbImage image(textureSide, textureSide);
    for (std::uint32_t y = 0; y < textureSide; ++y) {
        for (std::uint32_t x = 0; x < textureSide; ++x) {
            // Pixel centres in 0 .. 1 of the tile.
            image.at(x, y) = paintPixel((x + 0.5) / side, (y + 0.5) / side, x, y);
        }
    }
    return image;
}

// Running bond: 4 bricks of 32 x 16 texels per row, 8 rows, every other row
// shifted by half a brick; both counts are whole, so the pattern tiles.
constexpr int brickLength = 32;
constexpr int brickCourse = 16;
constexpr double mortarWidth = 2.0;

struct BrickPoint {
    // Distance in texels from the nearest brick edge, negative in the mortar.
    double edgeDistance;
    std::int32_t column;  // which brick of the course, wrapped to the tile
    std::int32_t course;
};

BrickPoint brickAt(double px, double py) {
    const int course = static_cast<int>(std::floor(py / brickCourse));
    const double shifted = px + (course % 2 == 1 ? brickLength / 2.0 : 0.0);
    const int column = static_cast<int>(std::floor(shifted / brickLength));
    const double lx = shifted - column * brickLength;
    const double ly = py - course * brickCourse;
    // Mortar lies along the lower and right edges of each cell, half a joint
    // at each side of the brick would read the same.
    const double toVertical = std::min(lx, brickLength - mortarWidth - lx);
    const double toHorizontal = std::min(ly, brickCourse - mortarWidth - ly);
    const int columns = static_cast<int>(side) / brickLength;
    return {std::min(toVertical, toHorizontal), ((column % columns) + columns) % columns, course};
}

}  // namespace

RgbImage makeBrickTexture() {
    const PeriodicNoise noise(0xb41c3u);
    return paint([&](double u, double v, std::uint32_t x, std::uint32_t y) {
        const BrickPoint brick = brickAt(x + 0.5, y + 0.5);
        const double speckle = noise.fractal(u, v, 16, 16, 3);
        const double blotch = noise.fractal(u, v, 4, 4, 3);
        if (brick.edgeDistance < 0.0) {
            const Colour mortar{0.72, 0.68, 0.60};
            return toRgb(scaled(mortar, 1.0 + 0.10 * speckle));
        }
        // Each brick its own fired shade, from orange-red to dark brown.
        const double shade = noise.hash01(brick.column, brick.course, 7);
        const double tone = noise.hash01(brick.column, brick.course, 8);
        Colour fired = mix(Colour{0.66, 0.30, 0.19}, Colour{0.50, 0.24, 0.17}, shade);
        fired = mix(fired, Colour{0.62, 0.38, 0.26}, 0.35 * tone * tone);
        // Worn, slightly darker edges and a grainy surface.
        const double edge = 0.85 + 0.15 * smoothstep(0.0, 2.5, brick.edgeDistance);
        return toRgb(scaled(fired, edge * (1.0 + 0.12 * speckle + 0.08 * blotch)));
    });
}

RgbImage makeBrickHeights() {
    const PeriodicNoise noise(0xb41c3u);
    return paint([&](double u, double v, std::uint32_t x, std::uint32_t y) {
        const BrickPoint brick = brickAt(x + 0.5, y + 0.5);
        const double rough = noise.fractal(u, v, 16, 16, 3);
        // Mortar low; the brick steps up from it at its edge, rounds off over
        // two texels and then keeps its rough face.
        if (brick.edgeDistance < 0.0) {
            const double level = 0.22 + 0.04 * rough;
            return toRgb(level, level, level);
        }
        const double rise = smoothstep(0.0, 2.5, brick.edgeDistance);
        const double level = mix(0.55, 0.80 + 0.08 * rough, rise);
        return toRgb(level, level, level);
    });
}

RgbImage makeWoodTexture() {
    // Four boards of 32 texels across the tile, running along u; each board
    // row has one butt joint per tile, at a different place in each row, so a
    // board is one tile long. Its grain is measured from the joint, where the
    // next board starts, so the grain only breaks there.
    const PeriodicNoise noise(0x3d00du);
    constexpr int boardWidth = 32;
    constexpr double jointAt[] = {0.0, 64.0, 24.0, 96.0};
    return paint([&](double u, double v, std::uint32_t x, std::uint32_t y) {
        const int board = static_cast<int>(y) / boardWidth;
        const double along = std::fmod(x + 0.5 - jointAt[board] + side, side);
        const double across = (y % boardWidth) + 0.5;

        // Grain lines run along the board and curve gently; a knot-free cut.
        const double warp =
            noise.fractal(along / side, across / side * 0.5 + board * 0.25, 1, 1, 4);
        const double spacing = 6.0 + 3.0 * noise.hash01(board, 0, 13);
        const double grainPos = across + 7.0 * warp + noise.hash01(board, 0, 11) * 10.0;
        const double line = std::pow(0.5 + 0.5 * std::sin(grainPos * twoPi / spacing), 4.0);
        const double fibre = noise.fractal(u, v, 4, 64, 2);
        const double streak = noise.fractal(along / side, across / side, 1, 4, 2);

        const double boardShade = 0.88 + 0.24 * noise.hash01(board, 1, 12);
        Colour wood = mix(Colour{0.68, 0.45, 0.25}, Colour{0.56, 0.35, 0.18}, 0.5 + 0.5 * streak);
        wood = mix(wood, Colour{0.40, 0.23, 0.11}, 0.6 * line);
        wood = scaled(wood, boardShade * (1.0 + 0.06 * fibre));

        // Dark seams between boards and at the joints.
        const double seamDistance = std::min({across, boardWidth - across, along, side - along});
        const double seam = smoothstep(0.3, 1.4, seamDistance);
        return toRgb(scaled(wood, 0.45 + 0.55 * seam));
    });
}

RgbImage makeGreenTexture() {
    // Green stucco: cells of plaster with soft darker cracks, and a fine grain.
    const PeriodicNoise noise(0x62ee7u);
    return paint([&](double u, double v, std::uint32_t, std::uint32_t) {
        const PeriodicNoise::Cellular cell = noise.cellular(u, v, 8);
        const double crack = smoothstep(0.0, 0.12, cell.second - cell.nearest);
        const double cellShade = 0.92 + 0.16 * cell.cellValue;
        const double grain = noise.fractal(u, v, 16, 16, 3);
        const double cloud = noise.fractal(u, v, 3, 3, 3);
        const Colour plaster{0.30, 0.58, 0.30};
        const double light =
            cellShade * (0.80 + 0.20 * crack) * (1.0 + 0.10 * grain + 0.10 * cloud);
        return toRgb(scaled(plaster, light));
    });
}

RgbImage makeMarbleTexture() {
    // u runs once around the ball and v from pole to pole, so a texel is twice
    // as wide as high on the ball: the noise has twice the cells along u to
    // look round there. Veins fade out toward both poles, whose rows each map
    // to a single point.
    const PeriodicNoise noise(0x3a781eu);
    return paint([&](double u, double v, std::uint32_t, std::uint32_t) {
        const double turbulence = noise.fractal(u, v, 4, 2, 5, 0.5);
        const double phase = twoPi * (2.0 * u + 1.0 * v) + 3.0 * turbulence;
        const double vein = std::pow(1.0 - std::abs(std::sin(phase)), 10.0);
        const double fineVein = std::pow(1.0 - std::abs(noise.fractal(u, v, 8, 4, 3)), 20.0);
        const double cloud = noise.fractal(u, v, 4, 2, 3);
        const double poleFade = smoothstep(0.0, 0.12, v) * smoothstep(0.0, 0.12, 1.0 - v);

        const Colour base{0.86, 0.85, 0.82};
        const Colour veinColour{0.30, 0.30, 0.34};
        Colour marble = scaled(base, 1.0 + 0.05 * cloud * poleFade);
        marble = mix(marble, veinColour, std::min(1.0, 0.8 * vein + 0.3 * fineVein) * poleFade);
        return toRgb(marble);
    });
}

RgbImage makeWaterHeights() {
    // Rings spreading from a few drops, over a faint wind swell. Distances
    // are taken round the tile (the nearest copy of each drop) and the rings
    // die out before half a tile, where that nearest copy changes, so the
    // tile has no seam. The swell's wave numbers are whole per tile.
    struct Drop {
        double u, v, wavelength, phase;
    };
    constexpr Drop drops[] = {{0.30, 0.35, 0.060, 0.0},
                              {0.75, 0.20, 0.050, 1.7},
                              {0.60, 0.75, 0.070, 3.1},
                              {0.12, 0.82, 0.045, 4.4}};
    const PeriodicNoise noise(0x3a7e2u);
    return paint([&](double u, double v, std::uint32_t, std::uint32_t) {
        double height = 0.0;
        for (const Drop& drop : drops) {
            double du = std::abs(u - drop.u);
            double dv = std::abs(v - drop.v);
            du = std::min(du, 1.0 - du);
            dv = std::min(dv, 1.0 - dv);
            const double distance = std::hypot(du, dv);
            const double fade =
                std::exp(-distance * 7.0) * (1.0 - smoothstep(0.30, 0.48, distance));
            height += 0.45 * fade * std::cos(twoPi * distance / drop.wavelength + drop.phase);
        }
        height += 0.08 * std::sin(twoPi * (3.0 * u + 1.0 * v)) +
                  0.05 * std::sin(twoPi * (-1.0 * u + 4.0 * v));
        height += 0.06 * noise.fractal(u, v, 4, 4, 3);
        const double level = 0.5 + 0.5 * height;
        return toRgb(level, level, level);
    });
}

std::span<const TextureTile> textureTiles() {
    static constexpr TextureTile tiles[] = {
        {"texbric3.tga", makeBrickTexture},   {"bumbric2.tga", makeBrickHeights},
        {"texwood.tga", makeWoodTexture},     {"texgreen.tga", makeGreenTexture},
        {"texmarble.tga", makeMarbleTexture}, {"bumwater.tga", makeWaterHeights},
    };
    return tiles;
}
