/*
 * Draws the logo as a grid of ink coverage first and adds colour last. Font sizes are tried from
 * the largest down: the text is laid out and rasterised at each, and the first size that fits is
 * blurred into a glow and painted in colour. A Coverage of width 0 is how the layout step tells
 * the search that a size gave nothing usable. The ink and its glow share one set of dimensions, so
 * the same x and y address both while painting.
 */
#include "tools/LogoImage.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "tools/FontRasterizer.h"

namespace {

constexpr char logoText[] = "Kestonia I";
// Room for the glow around the letters.
constexpr std::int32_t margin = 7;

struct Coverage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<double> values;  // 0 .. 1, rows top first

    // Points outside the grid read as no ink, which lets the blur reach past the borders without
    // checks of its own.
    double at(std::int32_t x, std::int32_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0.0;
        }
        return values[static_cast<std::size_t>(y * width + x)];
    }
};

// The text's ink in a box of its own size plus the margin, or an empty box
// when it does not fit the logo.
Coverage renderText(const FontRasterizer& font) {
    // Glyphs wait here with their pen positions because the box's origin is known only once all
    // are measured.
    struct Placed {
        FontRasterizer::Glyph glyph;
        std::int32_t x;
    };
    std::vector<Placed> placed;
    std::int32_t pen = 0;
    // The limits start inverted, so the first glyph with ink sets all four; if none has any, left
    // stays above right.
    std::int32_t left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    std::uint32_t previous = 0;
    for (const char* c = logoText; *c != '\0'; ++c) {
        const auto code = static_cast<std::uint32_t>(static_cast<unsigned char>(*c));
        if (previous != 0) {
            pen += font.kerning(previous, code);
        }
        FontRasterizer::Glyph glyph = font.render(code);
        if (glyph.width > 0) {
            left = std::min(left, pen + glyph.left);
            right = std::max(right, pen + glyph.left + static_cast<std::int32_t>(glyph.width));
            // Rows count downward from the baseline while glyph.top counts upward, hence the
            // minus: a top of 12 with 15 rows spans -12 to 3.
            top = std::min(top, -glyph.top);
            bottom = std::max(bottom, -glyph.top + static_cast<std::int32_t>(glyph.rows));
        }
        // Read before the glyph is moved into the list.
        const std::int32_t advance = glyph.advance;
        placed.push_back({std::move(glyph), pen});
        pen += advance;
        previous = code;
    }
    Coverage ink;
    if (left > right) {
        return ink;
    }
    ink.width = right - left + 2 * margin;
    ink.height = bottom - top + 2 * margin;
    // The margins count too, so the ink itself may take at most 242 x 50 pixels.
    if (ink.width > static_cast<std::int32_t>(logoMaxWidth) ||
        ink.height > static_cast<std::int32_t>(logoMaxHeight)) {
        return Coverage{};
    }
    ink.values.assign(static_cast<std::size_t>(ink.width * ink.height), 0.0);
    for (const Placed& p : placed) {
        for (std::uint32_t gy = 0; gy < p.glyph.rows; ++gy) {
            for (std::uint32_t gx = 0; gx < p.glyph.width; ++gx) {
                const std::int32_t x =
                    p.x + p.glyph.left + static_cast<std::int32_t>(gx) - left + margin;
                const std::int32_t y = -p.glyph.top + static_cast<std::int32_t>(gy) - top + margin;
                double& value = ink.values[static_cast<std::size_t>(y * ink.width + x)];
                // Neighbouring glyphs may overlap; taking the larger value keeps coverage within
                // 1, which a sum could exceed.
                value = std::max(value, p.glyph.at(gx, gy) / 255.0);
            }
        }
    }
    return ink;
}

// Three box blurs in a row come close to a Gaussian.
Coverage blurred(const Coverage& source, std::int32_t radius) {
    Coverage result = source;
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            // Averages are read from result and written to next, so no pixel sees a neighbour
            // already blurred in this step.
            Coverage next = result;
            for (std::int32_t y = 0; y < result.height; ++y) {
                for (std::int32_t x = 0; x < result.width; ++x) {
                    double sum = 0.0;
                    for (std::int32_t d = -radius; d <= radius; ++d) {
                        sum += horizontal != 0 ? result.at(x + d, y) : result.at(x, y + d);
                    }
                    next.values[static_cast<std::size_t>(y * result.width + x)] =
                        sum / (2 * radius + 1);
                }
            }
            result = std::move(next);
        }
    }
    return result;
}

}  // namespace

std::optional<RgbImage> makeLogoImage(const std::string& boldFontPath, std::string& error) {
    // The largest size that fits, so the logo fills its box.
    for (std::uint32_t size = logoMaxHeight; size >= 8; --size) {
        // A font that does not open ends the search; only a size without a usable box leads to a
        // smaller one.
        const auto font = FontRasterizer::open(boldFontPath, size, error);
        if (!font) {
            return std::nullopt;
        }
        const Coverage ink = renderText(*font);
        if (ink.width == 0) {
            continue;
        }
        // Three passes of radius 2 carry ink at most 6 pixels, one less than the margin, so the
        // outermost pixels stay black.
        const Coverage glow = blurred(ink, 2);
        RgbImage logo(static_cast<std::uint32_t>(ink.width),
                      static_cast<std::uint32_t>(ink.height));
        for (std::int32_t y = 0; y < ink.height; ++y) {
            // Gold from a pale top to a deep orange bottom, as if lit from above.
            const double t = static_cast<double>(y - margin) / std::max(1, ink.height - 2 * margin);
            // The margins fall outside 0 .. 1 and take the end colours. With 30 rows of ink, row
            // 22 gives (22 - 7) / 30 = 0.5.
            const double shade = std::clamp(t, 0.0, 1.0);
            const double fillR = 1.00 - 0.05 * shade;
            const double fillG = 0.90 - 0.38 * shade;
            const double fillB = 0.55 - 0.45 * shade;
            for (std::int32_t x = 0; x < ink.width; ++x) {
                const double cover = ink.at(x, y);
                // The halo yields to the letter it surrounds: glow 0.5 and cover 0.25 give 0.8 *
                // 0.75 = 0.6.
                const double halo = std::min(1.0, glow.at(x, y) * 1.6) * (1.0 - cover);
                logo.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                    toRgb(cover * fillR + halo * 0.10, cover * fillG + halo * 0.22,
                          cover * fillB + halo * 0.45);
            }
        }
        return logo;
    }
    error = "no size of " + boldFontPath + " fits the text in " + std::to_string(logoMaxWidth) +
            " x " + std::to_string(logoMaxHeight);
    return std::nullopt;
}
