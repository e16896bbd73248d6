/*
 * Checks that writePng stores the same picture through a path and through an open stdio stream,
 * and that a failed write returns false with a reason. Good files are read back with libpng and
 * compared with the shared 3 by 2 pixels. The stream stays the caller's: the tests close it
 * themselves after writePng.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Screenshot.h"

namespace {

const std::vector<std::uint32_t> pixels = {0x00ff0000, 0x0000ff00, 0x000000ff,
                                           0x00123456, 0x00ffffff, 0x00000000};

std::vector<std::uint32_t> readBack(const std::filesystem::path& path) {
    png_image image;
    // libpng's simplified interface needs a zeroed structure with its version set before reading
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
    // On a little-endian machine these bytes form words with red above green above blue, as in
    // pixels.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> read(static_cast<std::size_t>(image.width) * image.height);
    // The size is checked before the pixels are read; an empty result then fails the comparison.
    if (image.width != 3 || image.height != 2 ||
        png_image_finish_read(&image, nullptr, read.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    // The read fills the top byte with alpha, while the expected words have zero there.
    for (std::uint32_t& p : read) p &= 0x00ffffff;
    return read;
}

}  // namespace

TEST(Screenshot, AnOpenFileGetsTheSamePngAsAPath) {
    const std::filesystem::path dir = testing::TempDir();
    std::string error;
    ASSERT_TRUE(writePng(dir / "by-path.png", pixels.data(), 3, 2, error)) << error;
    std::FILE* file = std::fopen((dir / "by-file.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(writePng(file, pixels.data(), 3, 2, error)) << error;
    // Closing flushes the stream, so it has to come before the file is read back.
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(readBack(dir / "by-path.png"), pixels);
    EXPECT_EQ(readBack(dir / "by-file.png"), pixels);
}

// A full disk shows only when the buffered bytes are flushed: still a failure.
TEST(Screenshot, AFileThatCannotTakeThePngIsAFailureWithAReason) {
    // On Linux this device opens normally but refuses written data for lack of space.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    std::string error;
    EXPECT_FALSE(writePng(full, pixels.data(), 3, 2, error));
    EXPECT_FALSE(error.empty());
    std::fclose(full);
    error.clear();
    std::FILE* file =
        std::fopen((std::filesystem::path(testing::TempDir()) / "none.png").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(writePng(file, nullptr, 3, 2, error));
    EXPECT_EQ(error, "there is no frame to write");
    std::fclose(file);
}
