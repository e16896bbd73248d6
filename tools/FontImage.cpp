#include "tools/FontImage.h"

#include <algorithm>

#include "tools/FontRasterizer.h"

namespace {

bool drawsGlyph(std::uint32_t code) { return (code >= 32 && code <= 126) || code >= 160; }

struct FittedFont {
    std::unique_ptr<FontRasterizer> font;
    std::int32_t baseline = 0;  // cell row of the baseline
};

// How far the printable ASCII glyphs reach above and below the baseline:
// those must never be cut, Latin-1 accents may lose a row at the top.
struct InkExtent {
    std::int32_t above = 0;
    std::int32_t below = 0;
};

InkExtent asciiExtent(const FontRasterizer& font) {
    InkExtent extent;
    for (std::uint32_t code = 33; code <= 126; ++code) {
        const FontRasterizer::Glyph glyph = font.render(code);
        if (glyph.rows > 0) {
            extent.above = std::max(extent.above, glyph.top);
            extent.below =
                std::max(extent.below, static_cast<std::int32_t>(glyph.rows) - glyph.top);
        }
    }
    return extent;
}

// The largest size whose glyphs advance by at most one cell and whose ASCII
// ink fits the cell height, tried downward from the cell height.
FittedFont openFitting(const std::string& path, std::string& error) {
    for (std::uint32_t size = glyphCellHeight; size >= 6; --size) {
        auto font = FontRasterizer::open(path, size, error);
        if (!font) {
            return {};
        }
        const std::int32_t advance = font->render('M').advance;
        const InkExtent ink = asciiExtent(*font);
        const std::int32_t cellHeight = static_cast<std::int32_t>(glyphCellHeight);
        if (advance > 0 && advance <= static_cast<std::int32_t>(glyphCellWidth) &&
            ink.above + ink.below <= cellHeight) {
            // Spare rows split evenly above and below the ink.
            const std::int32_t baseline = ink.above + (cellHeight - ink.above - ink.below) / 2;
            return {std::move(font), baseline};
        }
    }
    error = "no size of " + path + " fits a " + std::to_string(glyphCellWidth) + " x " +
            std::to_string(glyphCellHeight) + " cell";
    return {};
}

}  // namespace

std::optional<RgbImage> makeFontImage(const std::string& monospacedFontPath, std::string& error) {
    const FittedFont fitted = openFitting(monospacedFontPath, error);
    if (!fitted.font) {
        return std::nullopt;
    }
    const FontRasterizer* font = fitted.font.get();
    const std::int32_t baseline = fitted.baseline;
    RgbImage strip(256 * glyphCellWidth, glyphCellHeight);
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (!drawsGlyph(code) || !font->hasGlyph(code)) {
            continue;
        }
        const FontRasterizer::Glyph glyph = font->render(code);
        const std::int32_t cellLeft = static_cast<std::int32_t>(code * glyphCellWidth);
        const std::int32_t penX = (static_cast<std::int32_t>(glyphCellWidth) - glyph.advance) / 2;
        for (std::uint32_t gy = 0; gy < glyph.rows; ++gy) {
            const std::int32_t y = baseline - glyph.top + static_cast<std::int32_t>(gy);
            for (std::uint32_t gx = 0; gx < glyph.width; ++gx) {
                const std::int32_t x = penX + glyph.left + static_cast<std::int32_t>(gx);
                // Clipped to its own cell: a glyph must never bleed into its
                // neighbour, which is drawn at another place on screen.
                if (x < 0 || x >= static_cast<std::int32_t>(glyphCellWidth) || y < 0 ||
                    y >= static_cast<std::int32_t>(glyphCellHeight)) {
                    continue;
                }
                const std::uint8_t level = glyph.at(gx, gy);
                Rgb& pixel = strip.at(static_cast<std::uint32_t>(cellLeft + x),
                                      static_cast<std::uint32_t>(y));
                pixel = Rgb{std::max(pixel.r, level), std::max(pixel.g, level),
                            std::max(pixel.b, level)};
            }
        }
    }
    return strip;
}
