#include "app/Screenshot.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "app/OutputFile.h"

namespace {

// `write` is one of libpng's simplified writers, given the image and the RGB rows.
template <typename Write>
bool writeRgb(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height,
              std::string& error, Write write) {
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
    errno = 0;
    if (write(image, rgb.data()) == 0) {
        // libpng says only "Write Error" when the disk refuses; the system says why.
        const int reason = errno;
        error = reason != 0 && std::strcmp(image.message, "Write Error") == 0
                    ? std::error_code(reason, std::generic_category()).message()
                : image.message[0] != '\0' ? image.message
                                           : "cannot write the file";
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const std::uint32_t* pixels, std::uint32_t width,
              std::uint32_t height, std::string& error) {
    // Under a temporary name until complete: a failure leaves whatever was
    // at the name (a file, or nothing) as it was.
    std::optional<OutputFile> output = OutputFile::create(path, error);
    if (!output) return false;
    const int descriptor = ::dup(output->descriptor());
    std::FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr) {
        error = std::error_code(errno, std::generic_category()).message();
        if (descriptor >= 0) ::close(descriptor);
        return false;
    }
    bool written = writePng(file, pixels, width, height, error);
    if (std::fclose(file) != 0 && written) {
        error = std::error_code(errno, std::generic_category()).message();
        written = false;
    }
    return written && output->commit(error);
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
