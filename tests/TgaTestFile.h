#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A TGA file assembled byte by byte, independently of the reader under test,
// so that the tests can build exactly the headers and layouts they need.
struct TgaTestFile {
    std::uint8_t imageType = 2;
    std::uint8_t pixelDepth = 24;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> idField;
    std::uint16_t colorMapLength = 0;
    std::uint8_t colorMapEntrySize = 0;
    // Pixel data exactly as it stands in the file: bottom row first, blue,
    // green, red per pixel.
    std::vector<std::uint8_t> pixelData;

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<std::uint8_t>(byte)); };
        auto put16 = [&put](std::uint32_t value) {
            put(value & 0xff);
            put(value >> 8);
        };
        put(idField.size());
        put(colorMapLength > 0 ? 1 : 0);
        put(imageType);
        put16(0);  // first colour-map entry
        put16(colorMapLength);
        put(colorMapEntrySize);
        put16(0);  // origin
        put16(0);
        put16(width);
        put16(height);
        put(pixelDepth);
        put(0);
        for (std::uint8_t byte : idField) {
            put(byte);
        }
        // A colour map of a recognisable filler that must never show up as a pixel.
        const std::size_t mapBytes = std::size_t{colorMapLength} * ((colorMapEntrySize + 7) / 8);
        for (std::size_t i = 0; i < mapBytes; ++i) {
            put(0xee);
        }
        for (std::uint8_t byte : pixelData) {
            put(byte);
        }
        return out;
    }

    // A temporary folder of the running test alone: the test runner starts
    // many tests at once, and they write files of the same names.
    static std::string folder() {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "kestonia-tga";
        if (test != nullptr) {
            path /= std::string(test->test_suite_name()) + "." + test->name();
        }
        std::filesystem::create_directories(path);
        return path.string();
    }

    // Writes the file into the test's temporary folder and returns its path.
    std::string write(const std::string& name) const { return writeBytes(name, bytes()); }

    static std::string writeBytes(const std::string& name, const std::vector<std::uint8_t>& data) {
        const std::filesystem::path path = std::filesystem::path(folder()) / name;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return path.string();
    }

    // A width x height image whose file pixel at (x, fileRow) is pixel(x, fileRow).
    template <typename PixelFunction>
    static TgaTestFile image(std::uint16_t width, std::uint16_t height, PixelFunction pixel) {
        TgaTestFile file;
        file.width = width;
        file.height = height;
        for (std::uint32_t fileRow = 0; fileRow < height; ++fileRow) {
            for (std::uint32_t x = 0; x < width; ++x) {
                for (std::uint8_t byte : pixel(x, fileRow)) {
                    file.pixelData.push_back(byte);
                }
            }
        }
        return file;
    }
};

// One pixel's file bytes for the word 0x00RRGGBB: blue, green, red.
inline void appendPixel(std::vector<std::uint8_t>& bytes, std::uint32_t rgb) {
    bytes.push_back(static_cast<std::uint8_t>(rgb));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 8));
    bytes.push_back(static_cast<std::uint8_t>(rgb >> 16));
}
