/*
 * Builds the header and all pixels in memory and only then opens the file, so a rejected size
 * leaves an existing file untouched.
 */
#include "tools/TgaWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

bool writeTga(const std::string& path, const RgbImage& image) {
    const std::uint32_t width = image.width();
    const std::uint32_t height = image.height();
    // The header holds each dimension in 16 bits, so 65535 is the largest that fits.
    if (width == 0 || height == 0 || width > 0xffff || height > 0xffff) {
        std::cerr << "kestonia-imagegen: " << path << ": image size " << width << " x " << height
                  << " does not fit a TGA header\n";
        return false;
    }

    std::vector<char> bytes(18, 0);
    bytes[2] = 2;
    // Low byte first: a width of 300 (0x012c) is stored as 0x2c, 0x01.
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 24;
    // Descriptor 0: bottom-left origin, no alpha bits, which is what the rows hold.
    bytes.reserve(bytes.size() + std::size_t{width} * height * 3);
    for (std::uint32_t k = 0; k < height; ++k) {
        // Flips the rows: at height 128, k = 0 takes y = 127.
        const std::uint32_t y = height - 1 - k;
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb& pixel = image.at(x, y);
            // TGA stores blue first.
            bytes.push_back(static_cast<char>(pixel.b));
            bytes.push_back(static_cast<char>(pixel.g));
            bytes.push_back(static_cast<char>(pixel.r));
        }
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a late failure such as a full disk still reaches the
        // check below; the destructor would swallow it.
        file.close();
    }
    if (!file) {
        std::cerr << "kestonia-imagegen: " << path << ": cannot write (" << std::strerror(errno)
                  << ")\n";
        return false;
    }
    return true;
}
