#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A checksum of a run's frames as rendered, chained frame after frame: each
// frame's pixels (0x00RRGGBB words, little-endian, rows top to bottom) are
// hashed with XXH3-64, seeded with the value after the frame before (0 before
// the first). The pictures are the same for every thread count, vector
// target and machine, so equal checksums mean the same pictures were drawn.
class FrameChecksum {
public:
    void add(const std::uint32_t* pixels, std::size_t count);
    std::uint64_t value() const { return value_; }
    void reset() { value_ = 0; }

private:
    std::uint64_t value_ = 0;
};

// Sixteen lower-case hex digits.
std::string checksumText(std::uint64_t value);
// The value of sixteen hex digits (either case), or nothing.
bool parseChecksum(const std::string& text, std::uint64_t& value);
