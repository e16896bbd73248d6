/*
 * Converts packed 32-bit pixels to RGB bytes and has libpng encode them. Both writePng overloads
 * pass through writeRgb, which checks the input, fills the rows and the image description, then
 * calls the lambda it was given to write to a path or an open stream.
 */
#include "app/Screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

// `write` is one of libpng's simplified writers, given the image and the RGB rows.
template <typename Write>
bool writeRgb(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
              std::string& error, Write write) {
    if (pixels == nullptr || width == 0 || height == 0) {
        error = "there is no frame to write";
        return false;
    }
    // Widened before multiplying, since the product of two 32-bit sides could wrap.
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        // The cast keeps the low byte of each shift: 0x00112233 becomes 0x11, 0x22, 0x33, and the
        // top byte is dropped.
        rgb[3 * i + 0] = static_cast<png_byte>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(pixels[i]);
    }
    // The simplified API reports errors through the image, so no longjmp crosses C++ frames.
    png_image image;
    // libpng expects its opaque pointer to be null and the version to be set before a simplified
    // writer is called.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (write(image, rgb.data()) == 0) {
        error = image.message[0] != '\0' ? image.message : "cannot write the file";
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const std::uint32_t* pixels, std::uint32_t width,
              std::uint32_t height, std::string& error) {
    return writeRgb(pixels, width, height, error, [&path](png_image& image, const png_byte* rgb) {
        // A row stride of 0 tells libpng that the rows are tightly packed, as writeRgb lays them
        // out.
        return png_image_write_to_file(&image, path.c_str(), 0, rgb, 0, nullptr);
    });
}

bool writePng(std::FILE* file, const std::uint32_t* pixels, std::uint32_t width,
              std::uint32_t height, std::string& error) {
    const bool written =
        writeRgb(pixels, width, height, error, [file](png_image& image, const png_byte* rgb) {
            return png_image_write_to_stdio(&image, file, 0, rgb, 0, nullptr);
        });
    // Bytes may still sit in the stream's buffer, so a full disk might only show at the flush.
    // After a failed write this is skipped, and the earlier reason stays in `error`.
    if (written && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        error = std::error_code(errno, std::generic_category()).message();
        return false;
    }
    return written;
}
