#include "tools/PeriodicNoise.h"

#include <cmath>
#include <numbers>

namespace {

// A 32-bit integer finaliser with good avalanche; any fixed mixer would do,
// what matters is that it is the same everywhere.
std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

int wrap(int value, int period) {
    const int r = value % period;
    return r < 0 ? r + period : r;
}

double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

std::uint32_t PeriodicNoise::hash(std::int32_t x, std::int32_t y, std::uint32_t salt) const {
    std::uint32_t h = mix(seed_ ^ mix(salt + 0x9e3779b9U));
    h = mix(h ^ static_cast<std::uint32_t>(x) * 0x8da6b343U);
    h = mix(h ^ static_cast<std::uint32_t>(y) * 0xd8163841U);
    return h;
}

double PeriodicNoise::hash01(std::int32_t x, std::int32_t y, std::uint32_t salt) const {
    return static_cast<double>(hash(x, y, salt) >> 8) / static_cast<double>(1U << 24);
}

double PeriodicNoise::gradient(double u, double v, int cellsU, int cellsV) const {
    const double x = u * cellsU;
    const double y = v * cellsV;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const double dx = x - fx;
    const double dy = y - fy;

    auto corner = [&](int cx, int cy, double ox, double oy) {
        const double angle =
            hash01(wrap(x0 + cx, cellsU), wrap(y0 + cy, cellsV), 1) * 2.0 * std::numbers::pi;
        return std::cos(angle) * ox + std::sin(angle) * oy;
    };
    const double n00 = corner(0, 0, dx, dy);
    const double n10 = corner(1, 0, dx - 1.0, dy);
    const double n01 = corner(0, 1, dx, dy - 1.0);
    const double n11 = corner(1, 1, dx - 1.0, dy - 1.0);
    const double sx = fade(dx);
    const double sy = fade(dy);
    // Unit gradients give at most about 0.71; scale to about -1 .. 1.
    return lerp(lerp(n00, n10, sx), lerp(n01, n11, sx), sy) * 1.41;
}

double PeriodicNoise::fractal(double u, double v, int cellsU, int cellsV, int octaves,
                              double gain) const {
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    for (int octave = 0; octave < octaves; ++octave) {
        // Gradient noise is zero on its lattice points; shifting each octave
        // keeps those from lining up, and a shift keeps the period.
        sum += amplitude * gradient(u + octave * 0.37, v + octave * 0.61, cellsU, cellsV);
        total += amplitude;
        amplitude *= gain;
        cellsU *= 2;
        cellsV *= 2;
    }
    return sum / total;
}

PeriodicNoise::Cellular PeriodicNoise::cellular(double u, double v, int cells) const {
    const double x = u * cells;
    const double y = v * cells;
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    Cellular result{1e9, 1e9, 0};
    // Two cells each way: one is enough for the nearest point but not always
    // for the second nearest, whose misses show as streaks along the cracks.
    for (int oy = -2; oy <= 2; ++oy) {
        for (int ox = -2; ox <= 2; ++ox) {
            const int wx = wrap(cx + ox, cells);
            const int wy = wrap(cy + oy, cells);
            // Kept off the cell borders: two nearly coincident points would
            // make splinters of cells.
            const double px = cx + ox + 0.15 + 0.7 * hash01(wx, wy, 2);
            const double py = cy + oy + 0.15 + 0.7 * hash01(wx, wy, 3);
            const double d = std::hypot(px - x, py - y);
            if (d < result.nearest) {
                result.second = result.nearest;
                result.nearest = d;
                result.cellValue = hash01(wx, wy, 4);
            } else if (d < result.second) {
                result.second = d;
            }
        }
    }
    return result;
}
