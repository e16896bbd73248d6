// Writes the fuzzers' seed corpus: for each reader the real images the
// generator makes, small crops of them in other sizes, and the same small
// image with the header variations a hostile or broken file may carry (id
// fields, colour maps, other types and depths, a top-down origin, truncation,
// trailing bytes). Usage: kestonia-fuzz-seeds CORPUS_DIR
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/FontImage.h"
#include "tools/LogoImage.h"
#include "tools/RgbImage.h"
#include "tools/TextureImages.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Size = std::pair<std::uint32_t, std::uint32_t>;

// Everything the header can say, with the plain image's values as defaults.
struct TgaLayout {
    std::uint8_t idLength = 0;
    std::uint8_t colorMapType = 0;
    std::uint8_t imageType = 2;
    std::uint16_t colorMapLength = 0;
    std::uint8_t colorMapEntrySize = 0;
    std::uint8_t pixelDepth = 24;
    // Bit 0x20 says that the rows run from the top down; the low four bits count the alpha bits
    // per pixel.
    std::uint8_t descriptor = 0;
    // Header sizes that differ from the pixels written, for lying headers.
    std::optional<std::uint16_t> width;
    std::optional<std::uint16_t> height;
};

// Writes the 18-byte header, then the id field, the colour map and the pixels. The layout alone
// decides what the header claims, while the number of pixels written comes from the image, so the
// two can disagree.
Bytes encode(const RgbImage& image, const TgaLayout& layout) {
    Bytes out;
    auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<std::uint8_t>(byte)); };
    // Low byte first: 300 is written as 0x2c, 0x01.
    auto put16 = [&put](std::uint32_t value) {
        put(value & 0xff);
        put(value >> 8);
    };
    put(layout.idLength);
    put(layout.colorMapType);
    put(layout.imageType);
    put16(0);
    put16(layout.colorMapLength);
    put(layout.colorMapEntrySize);
    put16(0);
    put16(0);
    put16(layout.width.value_or(static_cast<std::uint16_t>(image.width())));
    put16(layout.height.value_or(static_cast<std::uint16_t>(image.height())));
    put(layout.pixelDepth);
    put(layout.descriptor);
    for (std::uint32_t i = 0; i < layout.idLength; ++i) {
        put('a' + i % 26);
    }
    // Entry sizes round up to whole bytes: 16 entries of 15 bits take 2 bytes each, 32 in all. The
    // map type is not consulted, so map bytes can follow a header that declares no map.
    const std::uint32_t mapBytes =
        std::uint32_t{layout.colorMapLength} * ((std::uint32_t{layout.colorMapEntrySize} + 7) / 8);
    for (std::uint32_t i = 0; i < mapBytes; ++i) {
        put(i * 7);
    }
    // Pixels at the header's depth, so that a file of another depth is whole.
    const std::uint32_t bytesPerPixel = std::max<std::uint32_t>(1, (layout.pixelDepth + 7u) / 8u);
    // The bottom row goes first, the order a descriptor of 0 declares. The order stays the same
    // when a layout sets the top-down bit.
    for (std::uint32_t k = 0; k < image.height(); ++k) {
        const std::uint32_t y = image.height() - 1 - k;
        for (std::uint32_t x = 0; x < image.width(); ++x) {
            const Rgb& p = image.at(x, y);
            const std::uint8_t channels[] = {p.b, p.g, p.r, 0xff};
            // Channels go out blue first. A depth of 24 takes three bytes and 32 adds the 0xff; 8
            // keeps the blue byte alone and 16 the blue and green ones. A depth of 0 still writes
            // one byte per pixel.
            for (std::uint32_t c = 0; c < bytesPerPixel; ++c) {
                put(channels[c % 4]);
            }
        }
    }
    return out;
}

// A w x h piece of `source` from its top-left corner, repeating it where it is smaller.
RgbImage crop(const RgbImage& source, std::uint32_t w, std::uint32_t h) {
    // The source must have no side of 0, since both coordinates are taken modulo its size.
    RgbImage out(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            out.at(x, y) = source.at(x % source.width(), y % source.height());
        }
    }
    return out;
}

// The font strip with glyphs narrowed to `glyphWidth` columns and `rows` rows.
RgbImage narrowFont(const RgbImage& font, std::uint32_t glyphWidth, std::uint32_t rows) {
    RgbImage out(256 * glyphWidth, rows);
    for (std::uint32_t y = 0; y < rows; ++y) {
        for (std::uint32_t g = 0; g < 256; ++g) {
            for (std::uint32_t x = 0; x < glyphWidth; ++x) {
                // Each glyph stays within its own cell: a narrower width keeps its leftmost
                // columns, and one beyond glyphCellWidth starts again at the cell's first column
                // instead of running into the next glyph.
                out.at(g * glyphWidth + x, y) =
                    font.at(g * glyphCellWidth + x % glyphCellWidth, y % font.height());
            }
        }
    }
    return out;
}

// The seed directory of one reader. A failed write is remembered in ok_ and the later files are
// still attempted, so the caller can write everything and ask ok() once at the end.
class CorpusFolder {
public:
    // Creates missing parent directories as well; an existing folder is kept, and an error throws.
    explicit CorpusFolder(fs::path folder) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
    }

    // Returns the state of the whole folder, not of this file alone: after one failure every later
    // call returns false. A file that already has this name is replaced.
    bool write(const std::string& name, const Bytes& bytes) {
        std::ofstream file(folder_ / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::cerr << "kestonia-fuzz-seeds: " << (folder_ / name).string() << ": cannot write\n";
            ok_ = false;
        }
        return ok_;
    }

    void write(const std::string& name, const RgbImage& image, const TgaLayout& layout = {}) {
        write(name, encode(image, layout));
    }

    // Crops of `source` in each size, named by it.
    void writeCrops(const RgbImage& source, std::initializer_list<Size> sizes) {
        for (const auto& [w, h] : sizes) {
            write("crop-" + std::to_string(w) + "x" + std::to_string(h) + ".tga",
                  crop(source, w, h));
        }
    }

    // The header variations, each on the same small image.
    void writeVariants(const RgbImage& small) {
        const Bytes plain = encode(small, {});
        // Every variant starts from a fresh default layout, so the changes never add up from one
        // file to the next.
        auto variant = [&](const std::string& name, auto change) {
            TgaLayout layout;
            change(layout);
            write(name, small, layout);
        };
        variant("id-5.tga", [](TgaLayout& l) { l.idLength = 5; });
        variant("id-255.tga", [](TgaLayout& l) { l.idLength = 255; });
        variant("colormap-256x24.tga", [](TgaLayout& l) {
            l.colorMapType = 1;
            l.colorMapLength = 256;
            l.colorMapEntrySize = 24;
        });
        variant("colormap-16x15.tga", [](TgaLayout& l) {
            l.colorMapType = 1;
            l.colorMapLength = 16;
            l.colorMapEntrySize = 15;
        });
        // Declares a map of length 0, so no map bytes follow the header.
        variant("colormap-type-only.tga", [](TgaLayout& l) { l.colorMapType = 1; });
        // The reverse case: the type says there is no map, yet 3 entries of 4 bytes follow the 9
        // id bytes.
        variant("colormap-id-3x32.tga", [](TgaLayout& l) {
            l.idLength = 9;
            l.colorMapLength = 3;
            l.colorMapEntrySize = 32;
        });
        // Type 10 means run-length packets, but the pixels are still written uncompressed.
        variant("type-10.tga", [](TgaLayout& l) { l.imageType = 10; });
        // Each pixel is one byte, its blue channel, which here serves as an index into the 256 map
        // entries.
        variant("type-1-mapped.tga", [](TgaLayout& l) {
            l.colorMapType = 1;
            l.imageType = 1;
            l.colorMapLength = 256;
            l.colorMapEntrySize = 24;
            l.pixelDepth = 8;
        });
        variant("type-3-grey.tga", [](TgaLayout& l) {
            l.imageType = 3;
            l.pixelDepth = 8;
        });
        // The fourth byte of each pixel is 0xff, and the descriptor declares eight alpha bits.
        variant("depth-32.tga", [](TgaLayout& l) {
            l.pixelDepth = 32;
            l.descriptor = 8;
        });
        variant("depth-16.tga", [](TgaLayout& l) { l.pixelDepth = 16; });
        variant("depth-0.tga", [](TgaLayout& l) { l.pixelDepth = 0; });
        variant("top-down.tga", [](TgaLayout& l) { l.descriptor = 0x20; });
        // Only the header's size changes here and in the entries below; the small image's pixels
        // still follow.
        variant("width-0.tga", [](TgaLayout& l) { l.width = 0; });
        variant("height-0.tga", [](TgaLayout& l) { l.height = 0; });
        // 65535 x 65535 pixels of 3 bytes are 12884508675 bytes, more than 32 bits can count,
        // while the file holds only a few.
        variant("huge-header.tga", [](TgaLayout& l) {
            l.width = 0xffff;
            l.height = 0xffff;
        });
        variant("side-16385.tga", [](TgaLayout& l) {
            l.width = 16385;
            l.height = 1;
        });
        // For a 3 x 5 image the header promises 6 rows, 54 bytes, and 45 are there.
        variant("header-claims-more-rows.tga", [&small](TgaLayout& l) {
            l.height = static_cast<std::uint16_t>(small.height() + 1);
        });
        write("empty.tga", Bytes{});
        // Ends inside the 18-byte header, whereas the next file ends exactly after it, as the
        // plain layout has neither id nor map.
        write("header-cut-10.tga", Bytes(plain.begin(), plain.begin() + 10));
        write("header-only.tga", Bytes(plain.begin(), plain.begin() + 18));
        // For a 3 x 5 image this keeps 18 + 45 / 2 = 40 bytes, which ends after the first byte of
        // the eighth pixel.
        const auto half = static_cast<std::ptrdiff_t>(18 + (plain.size() - 18) / 2);
        write("pixels-cut-half.tga", Bytes(plain.begin(), plain.begin() + half));
        // The last pixel loses its red byte.
        write("pixels-one-byte-short.tga", Bytes(plain.begin(), plain.end() - 1));
        Bytes trailing = plain;
        trailing.insert(trailing.end(), 100, 0xab);
        write("trailing-bytes.tga", trailing);
    }

    bool ok() const { return ok_; }

private:
    fs::path folder_;
    bool ok_ = true;
};

}  // namespace

// Exits with 2 for a wrong argument count, 1 when the font or logo image cannot be made or a
// folder reports a failed write, and 0 otherwise. Both images are made before the first folder, so
// a failure there leaves nothing written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestonia-fuzz-seeds CORPUS_DIR\n";
        return 2;
    }
    const fs::path root(argv[1]);
    std::string error;
    const std::optional<RgbImage> font = makeFontImage(defaultMonospacedFontPath, error);
    const std::optional<RgbImage> logo = makeLogoImage(defaultLogoFontPath, error);
    if (!font || !logo) {
        std::cerr << "kestonia-fuzz-seeds: " << error << '\n';
        return 1;
    }
    bool ok = true;

    CorpusFolder textures(root / "texture");
    CorpusFolder bumps(root / "bumpmap");
    for (const TextureTile& tile : textureTiles()) {
        (tile.isHeightImage() ? bumps : textures).write(std::string(tile.name), tile.make());
    }
    const RgbImage wood = makeWoodTexture();
    // Powers of two wrap by mask, other sizes by remainder; both directions.
    textures.writeCrops(wood, {{1u, 1u},
                               {2u, 2u},
                               {3u, 5u},
                               {128u, 1u},
                               {1u, 128u},
                               {64u, 64u},
                               {7u, 128u},
                               {256u, 2u},
                               {16384u, 1u}});
    // Unequal sides, neither a power of two, make a mix-up of width and height show in the result.
    textures.writeVariants(crop(wood, 3, 5));
    // ok is combined only after the folder's files are written, so a failure here does not keep
    // the later folders from being filled.
    ok = ok && textures.ok();

    const RgbImage water = makeWaterHeights();
    bumps.writeCrops(water, {{1u, 1u}, {2u, 3u}, {5u, 4u}, {1u, 64u}, {128u, 2u}});
    bumps.writeVariants(crop(water, 5, 4));
    ok = ok && bumps.ok();

    CorpusFolder fonts(root / "font");
    fonts.write("terminal2_10x18.tga", *font);
    // One pixel per glyph, a strip of 256 x 1.
    fonts.write("glyphs-1x1.tga", narrowFont(*font, 1, 1));
    fonts.write("glyphs-2x18.tga", narrowFont(*font, 2, 18));
    fonts.write("glyphs-10x2.tga", narrowFont(*font, 10, 2));
    // 256 glyphs of 65 columns make a strip 16640 pixels wide.
    fonts.write("glyphs-65x1.tga", narrowFont(*font, 65, 1));
    // 255 columns are too few for even one per glyph, and the 300 of the next file do not divide
    // by 256.
    fonts.write("narrower-than-256.tga", crop(*font, 255, 18));
    fonts.write("not-256-glyphs.tga", crop(*font, 300, 4));
    fonts.writeVariants(narrowFont(*font, 2, 3));
    ok = ok && fonts.ok();

    CorpusFolder logos(root / "logo");
    logos.write("Kestonia.tga", *logo);
    logos.writeCrops(*logo, {{1u, 1u}, {17u, 9u}, {300u, 70u}, {640u, 2u}, {2u, 200u}});
    logos.writeVariants(crop(*logo, 17, 9));
    ok = ok && logos.ok();

    return ok ? 0 : 1;
}
