/*
 * Averages several renderings of one picture through running sums per colour channel. resolve()
 * leaves the sums as they are, so more samples can follow it; reset() zeroes only the count, and
 * the next add() clears the sums.
 */
#include "app/Supersampler.h"

#include <algorithm>

Supersampler::Offset Supersampler::offset(std::uint32_t index, std::uint32_t side) {
    if (side <= 1) return {0.0f, 0.0f};
    const float cell = 1.0f / static_cast<float>(side);
    const std::uint32_t column = index % side;
    const std::uint32_t row = (index / side) % side;
    // With side 4 a cell is 0.25 wide: column 0 gives 0.125 - 0.5 = -0.375, column 3 gives 0.375.
    return {(static_cast<float>(column) + 0.5f) * cell - 0.5f,
            (static_cast<float>(row) + 0.5f) * cell - 0.5f};
}

Supersampler::Supersampler(std::size_t pixels) : sums_(pixels * 3, 0) {}

void Supersampler::add(const std::uint32_t* picture) {
    const std::size_t pixels = sums_.size() / 3;
    if (samples_ == 0) std::fill(sums_.begin(), sums_.end(), std::uint16_t{0});
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = picture[i];
        sums_[3 * i] = static_cast<std::uint16_t>(sums_[3 * i] + ((p >> 16) & 0xffu));
        sums_[3 * i + 1] = static_cast<std::uint16_t>(sums_[3 * i + 1] + ((p >> 8) & 0xffu));
        sums_[3 * i + 2] = static_cast<std::uint16_t>(sums_[3 * i + 2] + (p & 0xffu));
    }
    ++samples_;
}

void Supersampler::resolve(std::uint32_t* picture) const {
    if (samples_ == 0) return;
    const std::size_t pixels = sums_.size() / 3;
    const std::uint32_t n = samples_;
    // Adding half before the whole-number division rounds to nearest: for 4 samples, a sum of 11
    // gives 13 / 4 = 3, not 2.
    const std::uint32_t half = n / 2;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t r = (sums_[3 * i] + half) / n;
        const std::uint32_t g = (sums_[3 * i + 1] + half) / n;
        const std::uint32_t b = (sums_[3 * i + 2] + half) / n;
        picture[i] = (r << 16) | (g << 8) | b;
    }
}
