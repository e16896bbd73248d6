#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/PixelCopy.h"

namespace {

// Every count around the 16-byte and 64-byte steps and the read-ahead
// distance, at every alignment of source and destination: the copy is exact
// and nothing outside it is written.
TEST(PixelCopy, CopiesExactlyTheGivenPixelsAtAnyAlignment) {
    const std::size_t counts[] = {0,  1,  3,  4,   5,   15,  16,  17,  31,
                                  63, 64, 65, 255, 256, 257, 300, 1003};
    constexpr std::uint32_t guard = 0xdeadbeefu;
    for (std::size_t count : counts) {
        for (std::size_t fromOffset = 0; fromOffset < 4; ++fromOffset) {
            for (std::size_t toOffset = 0; toOffset < 4; ++toOffset) {
                std::vector<std::uint32_t> source(count + 8);
                for (std::size_t i = 0; i < source.size(); ++i) {
                    source[i] = static_cast<std::uint32_t>(i * 2654435761u);
                }
                std::vector<std::uint32_t> target(count + 8, guard);
                ptc::copyPixels(source.data() + fromOffset, target.data() + toOffset, count);
                for (std::size_t i = 0; i < target.size(); ++i) {
                    const bool inside = i >= toOffset && i < toOffset + count;
                    const std::uint32_t expected =
                        inside ? source[i - toOffset + fromOffset] : guard;
                    ASSERT_EQ(target[i], expected)
                        << "count " << count << ", offsets " << fromOffset << "/" << toOffset
                        << ", index " << i;
                }
            }
        }
    }
}

}  // namespace
