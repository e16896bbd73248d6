/*
 * Reads a TGA file into packed 32-bit pixels, row by row.
 */
#include "display/Image.h"

#include "material/TgaReader.h"

Image::Image(const std::string& fileName) : width(0), height(0) { load(fileName); }

bool Image::load(const std::string& fileName) {
    if (fileName.empty()) {
        return false;
    }
    TgaPixels image;
    if (!readUsableImage(fileName, image, "the image is not drawn")) {
        return false;
    }
    std::vector<std::uint32_t> words(std::size_t{image.width} * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            words[std::size_t{y} * image.width + x] = image.word(x, y);
        }
    }
    // Size and pixels are replaced together, after the whole picture has been converted, so a
    // refused file leaves the earlier picture usable.
    width = image.width;
    height = image.height;
    pixels = std::move(words);
    return true;
}
