#pragma once

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <limits>

// Texture coordinate to texel column or row: truncation toward zero. A plain
// cast is undefined for NaN and for values beyond the int range, which a
// degenerate ray can produce; the SSE conversion is the same single
// instruction and answers INT32_MIN for them, which then wraps like any other
// value.
// WebAssembly has no such instruction, and Emscripten's stand-in for it
// rounds as well; the range test gives the same answers directly (NaN fails
// both comparisons).
inline std::int32_t truncateToInt32(float value) {
#ifdef __EMSCRIPTEN__
    return value >= -2147483648.0f && value < 2147483648.0f
               ? static_cast<std::int32_t>(value)
               : std::numeric_limits<std::int32_t>::min();
#else
    return _mm_cvtt_ss2si(_mm_set_ss(value));
#endif
}

// `value` wrapped into 0 .. size - 1, negative values counting back from the
// end, exactly as a mask does for a power-of-two size. `size` must be > 0.
inline std::uint32_t wrapIndex(std::int32_t value, std::uint32_t size) {
    const std::int64_t remainder = std::int64_t{value} % std::int64_t{size};
    return static_cast<std::uint32_t>(remainder < 0 ? remainder + size : remainder);
}

// Fills the extra row and column of a (width + 1) x (height + 1) table whose
// image occupies the first width x height entries: row `height` repeats row
// 0, column `width` repeats column 0, and the corner repeats entry (0, 0), so
// that lookups wrap around the image.
template <class Entry>
void repeatOppositeEdges(Entry* table, std::uint32_t width, std::uint32_t height) {
    const std::size_t pitch = std::size_t{width} + 1;
    for (std::uint32_t x = 0; x < width; ++x) table[height * pitch + x] = table[x];
    for (std::uint32_t y = 0; y < height; ++y) table[y * pitch + width] = table[y * pitch];
    table[height * pitch + width] = table[0];
}
