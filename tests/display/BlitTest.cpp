/*
 * Compares blit with a deliberately simple reference that handles one pixel at a time, then pins
 * chosen edge cases by hand. Source rows are packed tightly, width pixels each, while destination
 * rows start pitch pixels apart, and the pixels in between must survive. Widths are picked around
 * 16 because whole blocks and leftover pixels may take different routes through blit. Invalid
 * modes and empty rectangles must leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/Blit.h"

namespace {

// The rules written out plainly, one pixel at a time, byte by byte.
std::uint32_t referencePixel(std::uint32_t d, std::uint32_t s, BlitMode mode) {
    switch (mode) {
    case BlitCopy: return s;
    case BlitAnd: return d & s;
    case BlitOr: return d | s;
    case BlitXor: return d ^ s;
    case BlitAddSaturate: {
        std::uint32_t out = 0;
        for (int byte = 0; byte < 4; ++byte) {
            const unsigned a = (d >> (8 * byte)) & 0xffu;
            const unsigned b = (s >> (8 * byte)) & 0xffu;
            // Each byte is clamped separately, so nothing carries into its neighbour: 0x80 + 0xa0
            // = 0x120 becomes 0xff.
            out |= std::uint32_t{std::min(255u, a + b)} << (8 * byte);
        }
        return out;
    }
    }
    // A value outside the listed modes keeps the destination pixel.
    return d;
}

void referenceBlit(std::uint32_t* dst, const std::uint32_t* src, std::uint32_t pitch,
                   std::uint32_t width, std::uint32_t height, BlitMode mode) {
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // The destination index advances by pitch per row, the source index by width.
            dst[y * pitch + x] = referencePixel(dst[y * pitch + x], src[y * width + x], mode);
        }
    }
}

std::vector<std::uint32_t> randomPixels(std::size_t count, std::uint32_t seed) {
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(count);
    for (std::uint32_t& p : pixels) {
        // Bytes near both ends of the range, so saturation happens often.
        p = random();
        // About a third of the pixels get the top bit set in all four bytes. Two such bytes add up
        // to at least 256 and must saturate.
        if (random() % 3 == 0) {
            p |= 0x80808080u;
        }
    }
    return pixels;
}

TEST(Blit, EveryModeEqualsThePerPixelRuleForEveryWidth) {
    const std::uint32_t height = 3;
    for (const BlitMode mode : {BlitCopy, BlitAnd, BlitOr, BlitXor, BlitAddSaturate}) {
        // 0 is an empty row, 1 and 15 stay below one block, 16 fills it exactly, and 17 and 33
        // leave one pixel after one or two blocks.
        for (const std::uint32_t width : {0u, 1u, 15u, 16u, 17u, 33u}) {
            // A pitch larger than the width: the gap between rows must stay untouched.
            const std::uint32_t pitch = width + 5;
            const std::vector<std::uint32_t> src = randomPixels(width * height, width + 1);
            // One pixel beyond the last row catches a write past the end.
            std::vector<std::uint32_t> expected = randomPixels(pitch * height + 1, 99);
            std::vector<std::uint32_t> actual = expected;
            referenceBlit(expected.data(), src.data(), pitch, width, height, mode);
            blit(actual.data(), src.data(), pitch, width, height, mode);
            EXPECT_EQ(actual, expected) << "mode " << mode << ", width " << width;
        }
    }
}

TEST(Blit, LeavesPixelsBetweenTheRowsAndAfterTheRectangleAlone) {
    const std::uint32_t width = 17;
    const std::uint32_t pitch = 24;
    const std::uint32_t height = 2;
    const std::vector<std::uint32_t> src(width * height, 0x01010101u);
    std::vector<std::uint32_t> dst(pitch * height + 8, 0xdeadbeefu);
    blit(dst.data(), src.data(), pitch, width, height, BlitCopy);
    for (std::uint32_t i = 0; i < dst.size(); ++i) {
        // With pitch 24 and width 17, indices 0 to 16 and 24 to 40 are inside; 17 to 23, 41 to 47
        // and the 8 extra pixels are not.
        const bool inside = i < pitch * height && i % pitch < width;
        EXPECT_EQ(dst[i], inside ? 0x01010101u : 0xdeadbeefu) << "index " << i;
    }
}

TEST(Blit, SaturatingAddByTheEdgeCases) {
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return (r << 16) | (g << 8) | b;
    };
    struct Case {
        std::uint32_t source, destination, expected;
    };
    // The third case lands on 256 in every colour byte, the smallest sum that has to be clamped.
    const Case cases[] = {
        {rgb(128, 128, 128), rgb(160, 160, 160), rgb(255, 255, 255)},
        {rgb(0, 0, 0), rgb(12, 200, 255), rgb(12, 200, 255)},
        {rgb(16, 32, 48), rgb(240, 224, 208), rgb(255, 255, 255)},
        {rgb(1, 2, 3), rgb(32, 32, 32), rgb(33, 34, 35)},
        {0xff000000u, 0x01000000u, 0xff000000u},  // the top byte saturates too
    };
    for (const Case& c : cases) {
        // Once inside a block of 16 and once as a remainder pixel.
        for (const std::uint32_t width : {1u, 16u}) {
            const std::vector<std::uint32_t> src(width, c.source);
            std::vector<std::uint32_t> dst(width, c.destination);
            blit(dst.data(), src.data(), width, width, 1, BlitAddSaturate);
            EXPECT_EQ(dst.front(), c.expected) << std::hex << c.source << " onto " << c.destination;
            EXPECT_EQ(dst.back(), c.expected) << std::hex << c.source << " onto " << c.destination;
        }
    }
}

TEST(Blit, TopByteStaysZeroWhenBothAreZero) {
    // 0xff + 0xff overflows in the three colour bytes, and none of it may leak into the top byte.
    const std::vector<std::uint32_t> src(20, 0x00ffffffu);
    std::vector<std::uint32_t> dst(20, 0x00ffffffu);
    blit(dst.data(), src.data(), 20, 20, 1, BlitAddSaturate);
    EXPECT_EQ(dst, std::vector<std::uint32_t>(20, 0x00ffffffu));
}

TEST(Blit, AnInvalidModeOrEmptyRectangleChangesNothing) {
    const std::vector<std::uint32_t> src(32, 0x123456u);
    std::vector<std::uint32_t> dst(32, 7u);
    // The rectangle is valid here, so only the mode can stop the write; the next two calls have a
    // valid mode and no area.
    blit(dst.data(), src.data(), 32, 32, 1, static_cast<BlitMode>(5));
    blit(dst.data(), src.data(), 32, 0, 1, BlitCopy);
    blit(dst.data(), src.data(), 32, 32, 0, BlitCopy);
    EXPECT_EQ(dst, std::vector<std::uint32_t>(32, 7u));
}

}  // namespace
