#include "kit/PixelCopy.h"

#include <emmintrin.h>

namespace ptc {

void copyPixels(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
    // One 64-byte line of pixels per step, reading 1 KB ahead: enough to
    // cover a transfer from another core's cache.
    constexpr std::size_t line = 16;
    constexpr std::size_t ahead = 256;
    std::size_t i = 0;
    // Streaming stores need a 16-byte aligned destination.
    for (; i < count && reinterpret_cast<std::uintptr_t>(to + i) % 16 != 0; ++i) to[i] = from[i];
    for (; i + line <= count; i += line) {
        if (i + ahead < count) {
            _mm_prefetch(reinterpret_cast<const char*>(from + i + ahead), _MM_HINT_T0);
        }
        for (std::size_t k = 0; k < line; k += 4) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + k)));
        }
    }
    for (; i < count; ++i) to[i] = from[i];
    // Streaming stores are weakly ordered: the fence makes the whole copy
    // visible before the console hands it on.
    _mm_sfence();
}

}  // namespace ptc
