#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One outline font face at one pixel size, rendered to 8-bit coverage with
// FreeType's hinting. Not copyable: it is held through the pointer `open`
// returns, and the FreeType library and face close with it.
class FontRasterizer {
public:
    struct Glyph {
        std::uint32_t width = 0;  // coverage bitmap size
        std::uint32_t rows = 0;
        std::int32_t left = 0;               // from the pen position to the bitmap's left edge
        std::int32_t top = 0;                // from the baseline up to the bitmap's top row
        std::int32_t advance = 0;            // pen movement in whole pixels
        std::vector<std::uint8_t> coverage;  // rows top first, 0 .. 255

        std::uint8_t at(std::uint32_t x, std::uint32_t y) const {
            return coverage[std::size_t{y} * width + x];
        }
    };

    // Empty when the face cannot be opened; `error` then says why.
    static std::unique_ptr<FontRasterizer> open(const std::string& fontPath,
                                                std::uint32_t pixelSize, std::string& error);
    ~FontRasterizer();
    FontRasterizer(const FontRasterizer&) = delete;
    FontRasterizer& operator=(const FontRasterizer&) = delete;

    bool hasGlyph(std::uint32_t codePoint) const;
    // The glyph of a Unicode code point (a missing one gives the font's
    // replacement glyph, usually a box).
    Glyph render(std::uint32_t codePoint) const;
    // Horizontal kerning between two code points, in whole pixels.
    std::int32_t kerning(std::uint32_t left, std::uint32_t right) const;

private:
    struct Handles;
    explicit FontRasterizer(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> handles_;
};
