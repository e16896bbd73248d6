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

    // c x 255 truncated, held inside the table; NaN counts as 0. Written so
    // that it compiles to a max, a min and one conversion, with no branch.
    static std::uint32_t indexOf(float channel) {
        const float scaled = channel * 255.0f;
        const float low = 0.0f < scaled ? scaled : 0.0f;
        const float held = low < 65535.0f ? low : 65535.0f;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(held));
    }

    std::uint8_t lookup(float channel) const { return entries[indexOf(channel)]; }

private:
    std::array<std::uint8_t, size> entries{};
};
