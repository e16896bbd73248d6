#include "render/PixelRow.h"

// Only the functions marked are built for AVX-512 with its byte
// instructions, so nothing this file shares with others needs more than the
// base target.
#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr std::uint32_t group = 8;
// The zero-masking forms, whose unused source is zero rather than undefined
// (which GCC reads as uninitialised); every lane is kept.
constexpr __mmask16 everyLane = 0xffff;
constexpr __mmask8 everyPair = 0xff;

// Channel `channel` (0 red, 1 green, 2 blue) of two groups of eight, one after the other.
KESTONIA_AVX512_BYTES inline __m512 channelOfTwo(const float* groups, int channel) {
    const __m256 first = _mm256_loadu_ps(groups + channel * group);
    const __m256 second = _mm256_loadu_ps(groups + 4 * group + channel * group);
    const __m512d low =
        _mm512_maskz_insertf64x4(everyPair, _mm512_setzero_pd(), _mm256_castps_pd(first), 0);
    return _mm512_castpd_ps(
        _mm512_maskz_insertf64x4(everyPair, low, _mm256_castps_pd(second), 1));
}

// ToneTable::indexOf in every lane: maxps and minps return their second
// operand when the first is NaN, which sends a NaN channel to 0.
KESTONIA_AVX512_BYTES inline __m512i toneIndices(__m512 channel) {
    const __m512 scaled = _mm512_mul_ps(channel, _mm512_set1_ps(255.0f));
    const __m512 low = _mm512_maskz_max_ps(everyLane, scaled, _mm512_setzero_ps());
    return _mm512_maskz_cvttps_epi32(everyLane,
                                     _mm512_maskz_min_ps(everyLane, low, _mm512_set1_ps(65535.0f)));
}

// The table's first 512 entries, eight registers of 64.
struct SmallTable {
    __m512i part[8];
};

// Entries `first` x 64 + the low eight bits of each index, where bit 7 of
// the index byte says which half of the 256.
KESTONIA_AVX512_BYTES inline __m512i lookUp(const SmallTable& small, int first, __m512i indices,
                                            __mmask64 bit7) {
    return _mm512_mask_blend_epi8(
        bit7, _mm512_permutex2var_epi8(small.part[first], indices, small.part[first + 1]),
        _mm512_permutex2var_epi8(small.part[first + 2], indices, small.part[first + 3]));
}

// Pixel i of consecutive groups' colours, looked up channel by channel.
inline std::uint32_t groupPixel(const float* groups, std::uint32_t i, const ToneTable& tone) {
    const float* const g8 = groups + (i / group) * 4 * group;
    const std::uint32_t k = i % group;
    return tone.pixel(Color4{g8[k], g8[group + k], g8[2 * group + k], 0.0f});
}

// Sixteen pixels from two groups' colours: each channel's entry by byte
// permutations where its index is below 512, else read from the table.
KESTONIA_AVX512_BYTES inline void toneSixteen(const float* groups, const SmallTable& small,
                                              const ToneTable& tone, std::uint32_t* pixels) {
    const __m512i r = toneIndices(channelOfTwo(groups, 0));
    const __m512i g = toneIndices(channelOfTwo(groups, 1));
    const __m512i b = toneIndices(channelOfTwo(groups, 2));
    const __m512i last = _mm512_set1_epi32(511);
    // Pixels with a channel past the small table's end.
    const __mmask16 large = _mm512_cmpgt_epu32_mask(r, last) | _mm512_cmpgt_epu32_mask(g, last) |
                            _mm512_cmpgt_epu32_mask(b, last);
    // Bytes 0 to 15 the low eight bits of the reds' indices, 16 to 31 the
    // greens', 32 to 47 the blues'; their ninth bits in `upper`.
    __m512i indices = _mm512_maskz_inserti32x4(everyLane, _mm512_setzero_si512(),
                                               _mm512_maskz_cvtepi32_epi8(everyLane, r), 0);
    indices = _mm512_maskz_inserti32x4(everyLane, indices,
                                       _mm512_maskz_cvtepi32_epi8(everyLane, g), 1);
    indices = _mm512_maskz_inserti32x4(everyLane, indices,
                                       _mm512_maskz_cvtepi32_epi8(everyLane, b), 2);
    const __m512i bit8 = _mm512_set1_epi32(256);
    const __mmask64 upper =
        _cvtu64_mask64(_cvtmask16_u32(_mm512_test_epi32_mask(r, bit8)) |
                       std::uint64_t{_cvtmask16_u32(_mm512_test_epi32_mask(g, bit8))} << 16 |
                       std::uint64_t{_cvtmask16_u32(_mm512_test_epi32_mask(b, bit8))} << 32);
    const __mmask64 bit7 = _mm512_movepi8_mask(indices);
    const __m512i toned = _mm512_mask_blend_epi8(upper, lookUp(small, 0, indices, bit7),
                                                 lookUp(small, 4, indices, bit7));
    // Pixel i is 0x00RRGGBB: its bytes blue (32 + i), green (16 + i), red (i), 0.
    alignas(64) static constexpr std::uint8_t order[64] = {
        32, 16, 0,  0, 33, 17, 1,  0, 34, 18, 2,  0, 35, 19, 3,  0, 36, 20, 4,  0, 37, 21,
        5,  0, 38, 22, 6,  0, 39, 23, 7,  0, 40, 24, 8,  0, 41, 25, 9,  0, 42, 26, 10, 0,
        43, 27, 11, 0, 44, 28, 12, 0, 45, 29, 13, 0, 46, 30, 14, 0, 47, 31, 15, 0};
    const __mmask64 noAlpha = 0x7777777777777777ull;
    _mm512_storeu_si512(pixels, _mm512_maskz_permutexvar_epi8(
                                    noAlpha, _mm512_load_si512(order), toned));
    for (unsigned lanes = large; lanes != 0; lanes &= lanes - 1) {
        const std::uint32_t i = static_cast<std::uint32_t>(__builtin_ctz(lanes));
        pixels[i] = groupPixel(groups, i, tone);
    }
}

}  // namespace

bool avx512ByteLookupsSupported() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

KESTONIA_AVX512_BYTES void writePixelRowAvx512(const SampleRecord* samples, std::uint32_t count,
                                               const SurfaceColors& surfaces,
                                               const ToneTable& tone, Color4* colors,
                                               std::uint32_t* pixels) {
    const std::uint32_t end = colorPixelGroupsAvx2(samples, count, surfaces, colors);
    SmallTable small;
    for (int q = 0; q < 8; ++q) small.part[q] = _mm512_loadu_si512(tone.data() + 64 * q);
    std::uint32_t x = 0;
    for (; x + 2 * group <= end; x += 2 * group) toneSixteen(&colors[x].r, small, tone, pixels + x);
    // A last group of eight, pixel by pixel.
    for (std::uint32_t i = 0; x + i < end; ++i) pixels[x + i] = groupPixel(&colors[x].r, i, tone);
    writePixelsOneByOne(samples, end, count, surfaces, tone, pixels);
}
#endif
