#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "material/TgaReader.h"
#include "tools/FontImage.h"
#include "tools/LogoImage.h"
#include "tools/TextureImages.h"

namespace {

TgaPixels readGenerated(const std::string& name) {
    TgaReader tga;
    TgaPixels image;
    const std::string path = std::string(KESTONIA_TEST_DATA_DIR) + "/" + name;
    EXPECT_EQ(tga.open(path), TgaProblem::None) << path;
    // What the readers rely on, and nothing they would skip or misread.
    EXPECT_EQ(tga.header().imageType, 2) << name;
    EXPECT_EQ(tga.header().pixelDepth, 24) << name;
    EXPECT_EQ(tga.header().idLength, 0) << name;
    EXPECT_EQ(tga.header().colorMapLength, 0) << name;
    EXPECT_EQ(tga.header().imageDescriptor, 0) << name;
    EXPECT_EQ(tga.readPixels(image), TgaProblem::None) << name;
    return image;
}

// Channel difference summed over one pair of columns or rows.
double lineDifference(const TgaPixels& image, bool columns, std::uint32_t a, std::uint32_t b) {
    const std::uint32_t length = columns ? image.height : image.width;
    double sum = 0.0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t* p = columns ? image.row(i) + a * 3 : image.row(a) + i * 3;
        const std::uint8_t* q = columns ? image.row(i) + b * 3 : image.row(b) + i * 3;
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(p[c] - q[c]);
        }
    }
    return sum / length;
}

// The seam between the last and the first line must look like a pair of
// neighbouring lines inside the tile, not stand out as an edge of its own.
// The bricks meet their mortar at the seam as at every joint, so the seam may
// be as strong as the strongest inner edge, give or take the grain.
void expectSeamless(const TgaPixels& image, bool columns, const std::string& name) {
    const std::uint32_t count = columns ? image.width : image.height;
    double interior = 0.0;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        interior = std::max(interior, lineDifference(image, columns, i, i + 1));
    }
    const double seam = lineDifference(image, columns, count - 1, 0);
    EXPECT_LE(seam, 1.1 * interior) << name << (columns ? " left/right" : " top/bottom") << " seam";
}

class GeneratedTile : public testing::TestWithParam<TextureTile> {};

}  // namespace

// Shown by its name, so that the tests' names do not change from build to build.
void PrintTo(const TextureTile& tile, std::ostream* out) { *out << tile.name; }

namespace {

TEST_P(GeneratedTile, IsA128SquareThatRepeatsWithoutSeam) {
    const std::string name(GetParam().name);
    const TgaPixels image = readGenerated(name);
    ASSERT_EQ(image.width, textureSide);
    ASSERT_EQ(image.height, textureSide);
    expectSeamless(image, true, name);
    // The marble wraps round a ball, whose poles need no seam but one colour.
    if (name != "texmarble.tga") {
        expectSeamless(image, false, name);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTiles, GeneratedTile, testing::ValuesIn(textureTiles()),
                         [](const testing::TestParamInfo<TextureTile>& tile) {
                             return std::string(
                                 tile.param.name.substr(0, tile.param.name.find('.')));
                         });

TEST(GeneratedImages, MatchAFreshRunOfTheGenerator) {
    for (const TextureTile& tile : textureTiles()) {
        const std::string name(tile.name);
        const TgaPixels file = readGenerated(name);
        const RgbImage fresh = tile.make();
        ASSERT_EQ(file.width, fresh.width()) << name;
        std::uint32_t differing = 0;
        for (std::uint32_t y = 0; y < fresh.height(); ++y) {
            for (std::uint32_t x = 0; x < fresh.width(); ++x) {
                const Rgb& p = fresh.at(x, y);
                differing += file.word(x, y) != ((std::uint32_t{p.r} << 16) | (p.g << 8) | p.b);
            }
        }
        EXPECT_EQ(differing, 0u) << name;
    }
}

TEST(GeneratedImages, BrickHeightsFollowTheMortar) {
    const TgaPixels colour = readGenerated("texbric3.tga");
    const TgaPixels heights = readGenerated("bumbric2.tga");
    std::uint32_t mortar = 0;
    for (std::uint32_t y = 0; y < textureSide; ++y) {
        for (std::uint32_t x = 0; x < textureSide; ++x) {
            // Mortar is the only light grey of the brick image: bricks are red
            // with little green.
            const bool isMortar = colour.row(y)[x * 3 + 1] > 140;
            const bool isLow = heights.row(y)[x * 3] < 128;
            EXPECT_EQ(isMortar, isLow) << x << "," << y;
            mortar += isMortar;
        }
    }
    // Joints two texels wide around 32 x 16 bricks: about a fifth of the wall.
    EXPECT_NEAR(mortar / double(textureSide * textureSide), 0.18, 0.03);
}

TEST(GeneratedImages, MarblePolesAreNearlyUniform) {
    const TgaPixels marble = readGenerated("texmarble.tga");
    for (std::uint32_t y : {0u, textureSide - 1}) {
        std::uint8_t low = 255, high = 0;
        for (std::uint32_t x = 0; x < textureSide; ++x) {
            low = std::min(low, marble.row(y)[x * 3 + 1]);
            high = std::max(high, marble.row(y)[x * 3 + 1]);
        }
        EXPECT_LE(high - low, 6) << "row " << y;
    }
}

TEST(GeneratedImages, ColourTexturesAreMidRange) {
    // The scene's lights and exposure are tuned for textures neither dark nor
    // washed out; an all-black or all-white tile would show at once.
    for (const char* name : {"texbric3.tga", "texwood.tga", "texgreen.tga", "texmarble.tga"}) {
        const TgaPixels image = readGenerated(name);
        double sum = 0.0;
        for (std::uint8_t byte : image.bytes) {
            sum += byte;
        }
        const double mean = sum / image.bytes.size() / 255.0;
        EXPECT_GT(mean, 0.3) << name;
        EXPECT_LT(mean, 0.85) << name;
    }
}

TEST(GeneratedImages, FontStripHoldsLegibleGlyphsOnBlack) {
    const TgaPixels font = readGenerated("terminal2_10x18.tga");
    ASSERT_EQ(font.width, 256 * glyphCellWidth);
    ASSERT_EQ(font.height, glyphCellHeight);
    auto ink = [&font](std::uint32_t glyph) {
        std::uint32_t sum = 0;
        for (std::uint32_t y = 0; y < font.height; ++y) {
            for (std::uint32_t x = 0; x < glyphCellWidth; ++x) {
                const std::uint8_t* p = font.row(y) + (glyph * glyphCellWidth + x) * 3;
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "glyph " << glyph << " is not grey";
                sum += p[0];
            }
        }
        return sum;
    };
    for (std::uint32_t glyph = 0; glyph < 256; ++glyph) {
        const bool printable = (glyph >= 33 && glyph <= 126) || glyph >= 161;
        if (printable) {
            EXPECT_GT(ink(glyph), 255u) << "glyph " << glyph;
        } else if (glyph != 160) {  // the no-break space is the font's to draw
            EXPECT_EQ(ink(glyph), 0u) << "glyph " << glyph;
        }
    }
    // The underscore sits lowest of all; it must not be cut off.
    EXPECT_GT(ink('_'), 255u * 4);
    // Distinct letters are distinct pictures.
    std::uint32_t differing = 0;
    for (std::uint32_t y = 0; y < font.height; ++y) {
        for (std::uint32_t x = 0; x < glyphCellWidth; ++x) {
            differing += font.row(y)['O' * glyphCellWidth * 3 + x * 3] !=
                         font.row(y)['0' * glyphCellWidth * 3 + x * 3];
        }
    }
    EXPECT_GT(differing, 3u);
}

TEST(GeneratedImages, LogoFitsItsCornerOnBlack) {
    const TgaPixels logo = readGenerated("Kestonia.tga");
    EXPECT_LE(logo.width, logoMaxWidth);
    EXPECT_LE(logo.height, logoMaxHeight);
    EXPECT_GE(logo.width, logoMaxWidth / 2) << "the words should fill the box";
    for (auto [x, y] :
         {std::pair{0u, 0u}, std::pair{logo.width - 1, 0u}, std::pair{0u, logo.height - 1},
          std::pair{logo.width - 1, logo.height - 1}}) {
        EXPECT_EQ(logo.word(x, y), 0u) << "corner " << x << "," << y;
    }
    std::uint32_t bright = 0;
    for (std::uint32_t y = 0; y < logo.height; ++y) {
        for (std::uint32_t x = 0; x < logo.width; ++x) {
            bright += (logo.word(x, y) >> 16) > 200;
        }
    }
    EXPECT_GT(bright, logo.width * logo.height / 10);
}

TEST(ImageGenerator, MissingFontIsReported) {
    std::string error;
    EXPECT_FALSE(makeFontImage("/nonexistent/font.ttf", error).has_value());
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
    error.clear();
    EXPECT_FALSE(makeLogoImage("/nonexistent/bold.ttf", error).has_value());
    EXPECT_NE(error.find("/nonexistent/bold.ttf"), std::string::npos);
}

}  // namespace
