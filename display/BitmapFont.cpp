/*
 * Cuts a strip of 256 side-by-side glyphs into one packed block per glyph, and can enlarge those
 * blocks by repeating pixels. Loading and enlarging both fill a new vector first and replace the
 * sizes and the pixels together at the end. A load that is refused therefore leaves the earlier
 * font intact, and glyph() finds sizes that match the buffer.
 */
#include "display/BitmapFont.h"

#include "material/TgaReader.h"

BitmapFont::BitmapFont(const std::string& fileName) : glyphWidth(0), glyphHeight(0), glyphSize(0) {
    load(fileName);
}

bool BitmapFont::load(const std::string& fileName) {
    if (fileName.empty()) {
        return false;
    }
    TgaPixels image;
    if (!readUsableImage(fileName, image, "no text is drawn")) {
        return false;
    }
    // A strip 2048 pixels wide gives 8 and passes; 2050 also gives 8, but 8 * 256 is 2048, so it
    // is refused.
    const std::uint32_t width = image.width / glyphCount;
    if (width > 0 && width * glyphCount != image.width) {
        printUnusableImageNote(fileName,
                               "font strip is " + std::to_string(image.width) +
                                   " pixels wide, not 256 glyphs of equal width",
                               "no text is drawn");
        return false;
    }
    const std::uint32_t height = image.height;
    const std::uint32_t size = width * height;
    std::vector<std::uint32_t> glyphs(std::size_t{glyphCount} * size);
    // Image row y holds row y of every glyph, glyph after glyph.
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t g = 0; g < glyphCount; ++g) {
            for (std::uint32_t x = 0; x < width; ++x) {
                glyphs[std::size_t{g} * size + std::size_t{y} * width + x] =
                    image.word(g * width + x, y);
            }
        }
    }
    glyphWidth = width;
    glyphHeight = height;
    glyphSize = size;
    pixels = std::move(glyphs);
    return true;
}

void BitmapFont::enlarge(std::uint32_t factor) {
    if (factor <= 1 || glyphSize == 0) return;
    const std::uint32_t width = glyphWidth * factor;
    const std::uint32_t height = glyphHeight * factor;
    const std::uint32_t size = width * height;
    std::vector<std::uint32_t> glyphs(std::size_t{glyphCount} * size);
    for (std::uint32_t g = 0; g < glyphCount; ++g) {
        const std::uint32_t* from = glyph(static_cast<unsigned char>(g));
        std::uint32_t* to = glyphs.data() + std::size_t{g} * size;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                // Integer division maps a target pixel back to its source: with factor 2, columns
                // 6 and 7 both read source column 3.
                to[std::size_t{y} * width + x] =
                    from[std::size_t{y / factor} * glyphWidth + x / factor];
            }
        }
    }
    // glyph() in the loop above still reads through the old glyphSize and pixels, so these change
    // only after the last copy.
    glyphWidth = width;
    glyphHeight = height;
    glyphSize = size;
    pixels = std::move(glyphs);
}
