#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes a small TGA file for the readers' tests. `rows` are in file order
// (bottom row first), three bytes B, G, R per pixel.
struct TgaTestFile {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t imageType = 2;
    std::uint8_t pixelDepth = 24;
    std::string id;
    std::vector<std::uint8_t> pixelBytes;

    std::filesystem::path write(const std::string& name) const {
        const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / name;
        std::ofstream out(path, std::ios::binary);
        const std::uint8_t header[18] = {
            static_cast<std::uint8_t>(id.size()), 0, imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            static_cast<std::uint8_t>(width & 0xff), static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height & 0xff), static_cast<std::uint8_t>(height >> 8),
            pixelDepth, 0};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(id.data(), static_cast<std::streamsize>(id.size()));
        out.write(reinterpret_cast<const char*>(pixelBytes.data()),
                  static_cast<std::streamsize>(pixelBytes.size()));
        return path;
    }
};

// One pixel's file bytes for the word 0x00RRGGBB.
inline void appendPixel(std::vector<std::uint8_t>& bytes, std::uint32_t rgb) {
    bytes.push_back(static_cast<std::uint8_t>(rgb));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
}
