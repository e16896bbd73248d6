#pragma once

#include <array>
#include <cstdint>

// Maps a linear channel value to an 8-bit display value through an exposure
// curve and a gamma, by one lookup: entry i is the value for about i / 255,
// so the table covers channel values from 0 up to 257.
class ToneTable {
public:
    static constexpr std::uint32_t size = 65536;

    // Two exponentials and a logarithm per entry: a set-up call, not a per-frame one.
    void build(float exposure, float gamma);

    std::uint8_t operator[](std::uint32_t index) const { return entries[index]; }

    // c x 255 truncated, held inside the table; NaN counts as 0.
    static std::uint32_t indexOf(float channel) {
        const float scaled = channel * 255.0f;
        if (!(scaled >= 0.0f)) return 0;
        if (scaled >= static_cast<float>(size - 1)) return size - 1;
        return static_cast<std::uint32_t>(scaled);
    }

    std::uint8_t lookup(float channel) const { return entries[indexOf(channel)]; }

private:
    std::array<std::uint8_t, size> entries{};
};
