#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>
#ifdef __EMSCRIPTEN__
#include <wasm_simd128.h>
#endif

#include <array>
#include <cstdint>

#include "core/Maths.h"

// Maps a linear channel value to an 8-bit display value through an exposure
// curve and a gamma, by one lookup: entry i is the value for about i / 255,
// so the table covers channel values from 0 up to 257.
class ToneTable {
public:
    static constexpr std::uint32_t size = 65536;

    // Two exponentials and a logarithm per entry: a set-up call, not a per-frame one.
    void build(float exposure, float gamma);

    std::uint8_t operator[](std::uint32_t index) const { return entries[index]; }

    // c x 255 truncated, held inside the table; NaN counts as 0. Written so
    // that it compiles to a max, a min and one conversion, with no branch.
    static std::uint32_t indexOf(float channel) {
        const float scaled = channel * 255.0f;
        const float low = 0.0f < scaled ? scaled : 0.0f;
        const float held = low < 65535.0f ? low : 65535.0f;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(held));
    }

    std::uint8_t lookup(float channel) const { return entries[indexOf(channel)]; }

    // The entries, for lookups of several indices at once.
    const std::uint8_t* data() const { return entries.data(); }

    // The 0x00RRGGBB pixel of a colour: indexOf on the three channels at once.
    std::uint32_t pixel(const Color4& c) const { return pixel(_mm_setr_ps(c.r, c.g, c.b, 0.0f)); }

    // Four pixels at once: r, g, b of each colour in its first three lanes.
    void pixels(const Color4* colors, std::uint32_t* out) const {
        __m128 r = _mm_loadu_ps(&colors[0].r), g = _mm_loadu_ps(&colors[1].r);
        __m128 b = _mm_loadu_ps(&colors[2].r), a = _mm_loadu_ps(&colors[3].r);
        _MM_TRANSPOSE4_PS(r, g, b, a);
        const __m128i ri = indices(r), gi = indices(g), bi = indices(b);
        out[0] = compose(ri, gi, bi, 0);
        out[1] = compose(ri, gi, bi, 2);
        out[2] = compose(ri, gi, bi, 4);
        out[3] = compose(ri, gi, bi, 6);
    }

    // The same for r, g and b in the first three lanes; the fourth is ignored.
    std::uint32_t pixel(__m128 rgb) const {
        // Every index fits in 16 bits: each is taken straight from its lane.
        const __m128i index = indices(rgb);
        return std::uint32_t{entries[_mm_extract_epi16(index, 0)]} << 16 |
               std::uint32_t{entries[_mm_extract_epi16(index, 2)]} << 8 |
               entries[_mm_extract_epi16(index, 4)];
    }

private:
    // indexOf in every lane: maxps and minps return their second operand for
    // a NaN first one, which sends NaN to 0 as indexOf does.
    static __m128i indices(__m128 channels) {
        const __m128 scaled = _mm_mul_ps(channels, _mm_set1_ps(255.0f));
        const __m128 low = _mm_max_ps(scaled, _mm_setzero_ps());
        return truncateHeld(_mm_min_ps(low, _mm_set1_ps(65535.0f)));
    }

    // Truncation of lanes already held in 0 .. 65535, where WebAssembly's own
    // conversion gives the SSE one's answer; Emscripten's stand-in for the SSE
    // one checks every lane for the out-of-range case one at a time.
    static __m128i truncateHeld(__m128 held) {
#ifdef __EMSCRIPTEN__
        return (__m128i)wasm_i32x4_trunc_sat_f32x4((v128_t)held);
#else
        return _mm_cvttps_epi32(held);
#endif
    }

    template <int lane>
    std::uint32_t composeLane(__m128i r, __m128i g, __m128i b) const {
        return std::uint32_t{entries[_mm_extract_epi16(r, lane)]} << 16 |
               std::uint32_t{entries[_mm_extract_epi16(g, lane)]} << 8 |
               entries[_mm_extract_epi16(b, lane)];
    }
    std::uint32_t compose(__m128i r, __m128i g, __m128i b, int lane) const {
        switch (lane) {
        case 0: return composeLane<0>(r, g, b);
        case 2: return composeLane<2>(r, g, b);
        case 4: return composeLane<4>(r, g, b);
        default: return composeLane<6>(r, g, b);
        }
    }

    std::array<std::uint8_t, size> entries{};
};
