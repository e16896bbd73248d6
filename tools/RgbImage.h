#pragma once

#include <cstdint>
#include <vector>

// An 8-bit RGB picture as the generator paints it: row 0 at the top.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

class RgbImage {
public:
    RgbImage(std::uint32_t width, std::uint32_t height)
        : width_(width), height_(height), pixels_(std::size_t{width} * height) {}

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    Rgb& at(std::uint32_t x, std::uint32_t y) { return pixels_[std::size_t{y} * width_ + x]; }
    const Rgb& at(std::uint32_t x, std::uint32_t y) const {
        return pixels_[std::size_t{y} * width_ + x];
    }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<Rgb> pixels_;
};

// Channel value in 0 .. 1 (clamped) to a byte, rounded.
inline std::uint8_t toByte(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 1.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(value * 255.0 + 0.5);
}

inline Rgb toRgb(double r, double g, double b) { return {toByte(r), toByte(g), toByte(b)}; }
