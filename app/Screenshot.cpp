#include "app/Screenshot.h"

#include <png.h>

#include <cstring>
#include <vector>

bool writePng(const std::filesystem::path& path, const std::uint32_t* pixels, std::uint32_t width,
              std::uint32_t height, std::string& error) {
    if (pixels == nullptr || width == 0 || height == 0) {
        error = "there is no frame to write";
        return false;
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        rgb[3 * i + 0] = static_cast<png_byte>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(pixels[i]);
    }
    // The simplified API reports errors through the image, so no longjmp crosses C++ frames.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = image.message[0] != '\0' ? image.message : "cannot write the file";
        png_image_free(&image);
        return false;
    }
    return true;
}
