/*
 * Folds each frame's pixels into a running 64-bit hash and converts that value to and from its
 * sixteen-digit text.
 */
#include "app/FrameChecksum.h"

#include <charconv>
#include <cstdio>

// The whole library in this file: no library to link, in the browser's build too.
#define XXH_INLINE_ALL
#include <xxhash.h>

static_assert(sizeof(std::uint32_t) == 4);

void FrameChecksum::add(const std::uint32_t* pixels, std::size_t count) {
    value_ = XXH3_64bits_withSeed(pixels, count * sizeof(std::uint32_t), value_);
}

std::string checksumText(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool parseChecksum(const std::string& text, std::uint64_t& value) {
    // Sixteen digits fill 64 bits exactly, so the conversion below cannot overflow. Shorter or
    // longer text is refused, and `value` stays as it was.
    if (text.size() != 16 ||
        text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}
