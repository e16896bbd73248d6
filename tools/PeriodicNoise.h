#pragma once

#include <cstdint>

// Deterministic noise that tiles: every lattice is wrapped at its period, so a
// tile sampled over one period joins its neighbours without a seam. No state
// but the seed; the same seed gives the same values on every run.
class PeriodicNoise {
public:
    explicit PeriodicNoise(std::uint32_t seed) : seed_(seed) {}

    // A well-mixed 32-bit value for an integer lattice point and a salt.
    std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t salt = 0) const;
    // The same mapped to 0 .. 1.
    double hash01(std::int32_t x, std::int32_t y, std::uint32_t salt = 0) const;

    // Gradient noise of about -1 .. 1 at (u, v) in 0 .. 1 of the tile, with
    // cellsU x cellsV lattice cells across one tile.
    double gradient(double u, double v, int cellsU, int cellsV) const;

    // Sum of `octaves` gradient layers, each with twice the cells and `gain`
    // times the amplitude of the one before, scaled back to about -1 .. 1.
    double fractal(double u, double v, int cellsU, int cellsV, int octaves,
                   double gain = 0.5) const;

    // Distances (in cells) from (u, v) to the nearest and the second nearest
    // of one random feature point per cell, cells x cells per tile, and a
    // random value in [0, 1) of the nearest point's cell.
    struct Cellular {
        double nearest;
        double second;
        double cellValue;
    };
    Cellular cellular(double u, double v, int cells) const;

private:
    std::uint32_t seed_;
};
