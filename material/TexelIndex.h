#pragma once

#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Texture coordinate to texel column or row: truncation toward zero. A plain
// cast is undefined for NaN and for values beyond the int range, which a
// degenerate ray can produce; the SSE conversion is the same single
// instruction and answers INT32_MIN for them, which then wraps like any other
// value.
inline std::int32_t truncateToInt32(float value) {
#if defined(__SSE__)
    return _mm_cvtt_ss2si(_mm_set_ss(value));
#else
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
#endif
}

// `value` wrapped into 0 .. size - 1, negative values counting back from the
// end, exactly as a mask does for a power-of-two size. `size` must be > 0.
inline std::uint32_t wrapIndex(std::int32_t value, std::uint32_t size) {
    const std::int64_t remainder = std::int64_t{value} % std::int64_t{size};
    return static_cast<std::uint32_t>(remainder < 0 ? remainder + size : remainder);
}
