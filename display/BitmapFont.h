#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 256 glyphs of one fixed size, cut from a TGA image that holds them side by
// side in one strip. Each glyph is stored as a packed block of 0x00RRGGBB
// words, top row first, so that one blit draws it. A font whose load failed
// has every field zero and draws nothing.
class BitmapFont {
public:
    static constexpr std::uint32_t glyphCount = 256;

    explicit BitmapFont(const std::string& fileName);

    // On failure the font stays as it was and a one-line note on stderr names
    // the file and the reason. An image narrower than 256 pixels loads with
    // zero-width glyphs; any other width that is not 256 glyphs is refused,
    // because its rows would not line up with the glyphs.
    bool load(const std::string& fileName);

    // Makes every glyph `factor` times as wide and as tall, each pixel a
    // square block, so that text shown scaled down stays readable. 1 (or 0)
    // changes nothing.
    void enlarge(std::uint32_t factor);

    // The first word of glyph c: glyphSize words from here.
    const std::uint32_t* glyph(unsigned char c) const {
        return pixels.data() + std::size_t{c} * glyphSize;
    }

    std::uint32_t glyphWidth;
    std::uint32_t glyphHeight;
    std::uint32_t glyphSize;
    std::vector<std::uint32_t> pixels;  // glyphCount * glyphSize words
};
