#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 32-bit picture read from a 24-bit TGA file: 0x00RRGGBB per pixel, rows
// from the top, packed. An image whose load failed is 0 x 0 and draws nothing.
class Image {
public:
    explicit Image(const std::string& fileName);

    // Replaces the picture; on any failure the image stays as it was and a
    // one-line note on stderr names the file and the reason.
    bool load(const std::string& fileName);

    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint32_t> pixels;
};
