/*
 * Builds the square icon by copying the logo into the middle of a new image, and writes an image
 * as PNG through libpng's simplified API, which takes all pixels from one packed buffer.
 */
#include "tools/IconImage.h"

#include <png.h>

#include <cstring>
#include <vector>

RgbImage makeIconImage(const RgbImage& logo, std::uint32_t side) {
    RgbImage icon(side, side);
    // Unsigned, so a logo larger than `side` would wrap to a huge offset. A 250 wide logo in 256
    // starts at column 3.
    const std::uint32_t left = (side - logo.width()) / 2;
    const std::uint32_t top = (side - logo.height()) / 2;
    for (std::uint32_t y = 0; y < logo.height(); ++y) {
        for (std::uint32_t x = 0; x < logo.width(); ++x) icon.at(left + x, top + y) = logo.at(x, y);
    }
    return icon;
}

bool writePngImage(const std::string& path, const RgbImage& image, std::string& error) {
    std::vector<png_byte> rgb;
    rgb.reserve(std::size_t{image.width()} * image.height() * 3);
    for (std::uint32_t y = 0; y < image.height(); ++y) {
        for (std::uint32_t x = 0; x < image.width(); ++x) {
            const Rgb& pixel = image.at(x, y);
            rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
        }
    }
    png_image png;
    // libpng expects the struct zeroed apart from the fields set below.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width();
    png.height = image.height();
    png.format = PNG_FORMAT_RGB;
    // The second 0 is the row stride, meaning rows follow each other without padding, as `rgb` is
    // filled.
    if (png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = png.message[0] != '\0' ? png.message : "cannot write the file";
        png_image_free(&png);
        return false;
    }
    return true;
}
