#include "render/PixelRow.h"

// Only the functions marked are built for AVX2, so nothing this file shares
// with others needs more than the base target. (Lambdas would not carry the
// target, hence the small functions.)
#if defined(__x86_64__)
#include <immintrin.h>

#include "material/Texture.h"

namespace {

constexpr std::uint32_t lanes = 8;

// Three floats of eight samples, one sample per lane.
struct Channels {
    __m256 r, g, b;
};

// Float `offset` to offset + 3 of records 0 to 3 in the low half and of
// records 4 to 7 in the high one.
KESTONIA_AVX2 inline __m256 quad(const SampleRecord* s, std::uint32_t offset) {
    const float* low = reinterpret_cast<const float*>(s) + offset;
    const float* high = reinterpret_cast<const float*>(s + 4) + offset;
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(low)), _mm_load_ps(high), 1);
}

// The four floats at `offset` of eight records, transposed: lane i of the
// answer's r, g and b holds floats 0, 1 and 2 of record i, and `fourth`
// float 3.
KESTONIA_AVX2 inline Channels transposed(const SampleRecord* s, std::uint32_t offset,
                                         __m256* fourth = nullptr) {
    const __m256 a = quad(s, offset), b = quad(s + 1, offset);
    const __m256 c = quad(s + 2, offset), d = quad(s + 3, offset);
    const __m256 ab01 = _mm256_unpacklo_ps(a, b), ab23 = _mm256_unpackhi_ps(a, b);
    const __m256 cd01 = _mm256_unpacklo_ps(c, d), cd23 = _mm256_unpackhi_ps(c, d);
    if (fourth != nullptr) *fourth = _mm256_shuffle_ps(ab23, cd23, 0xee);
    return {_mm256_shuffle_ps(ab01, cd01, 0x44), _mm256_shuffle_ps(ab01, cd01, 0xee),
            _mm256_shuffle_ps(ab23, cd23, 0x44)};
}

// Byte shift / 8 of each lane, times byteToChannel.
KESTONIA_AVX2 inline __m256 byteChannel(__m256i bytes, int shift) {
    const __m256i value =
        _mm256_and_si256(_mm256_srli_epi32(bytes, shift), _mm256_set1_epi32(0xff));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(value), _mm256_set1_ps(byteToChannel));
}

// TexelLookup::lanes for eight coordinates: per lane the scalar lookup's
// product, truncation, masks and index, and its texel's bytes x byteToChannel.
// The texels are read one by one: a gather is slower on processors that
// split it into single loads anyway.
KESTONIA_AVX2 inline Channels texels(const TexelLookup& t, __m256 u, __m256 v) {
    const __m256i x = _mm256_cvttps_epi32(_mm256_mul_ps(u, _mm256_set1_ps(t.scaleU)));
    const __m256i y = _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(t.scaleV)));
    const __m256i index = _mm256_add_epi32(
        _mm256_mullo_epi32(_mm256_and_si256(y, _mm256_set1_epi32(t.maskV)),
                           _mm256_set1_epi32(t.pitch)),
        _mm256_and_si256(x, _mm256_set1_epi32(t.maskU)));
    const std::uint32_t* const p = t.packedTexels;
    const __m128i low = _mm256_castsi256_si128(index);
    const __m128i high = _mm256_extracti128_si256(index, 1);
    const auto texel = [p](std::int32_t i) { return static_cast<int>(p[i]); };
    const __m256i bytes = _mm256_setr_epi32(
        texel(_mm_cvtsi128_si32(low)), texel(_mm_extract_epi32(low, 1)),
        texel(_mm_extract_epi32(low, 2)), texel(_mm_extract_epi32(low, 3)),
        texel(_mm_cvtsi128_si32(high)), texel(_mm_extract_epi32(high, 1)),
        texel(_mm_extract_epi32(high, 2)), texel(_mm_extract_epi32(high, 3)));
    return {byteChannel(bytes, 0), byteChannel(bytes, 8), byteChannel(bytes, 16)};
}

// The colours of eight samples from `source` at their coordinates: a uniform
// surface's colour in every lane, as the scalar lookup answers it.
KESTONIA_AVX2 inline Channels surfaceChannels(const SurfaceColors::Source& source, __m256 u,
                                              __m256 v) {
    if (source.image != nullptr) return texels(*source.image, u, v);
    const Color4& c = *source.uniform;
    return {_mm256_set1_ps(c.r), _mm256_set1_ps(c.g), _mm256_set1_ps(c.b)};
}

// The colours of eight samples that show `surface`, and `secondary` (none
// for no secondary object), as eight reds, eight greens and eight blues
// from `out` on.
KESTONIA_AVX2 inline void colorEight(const SampleRecord* s, const SurfaceColors::Source& surface,
                                     const SurfaceColors::Source& secondary, float* out) {
    // A record's second four floats are its object and (u, v), its fourth
    // four the secondary object and (u, v).
    __m256 v;
    const Channels uv = transposed(s, 4, &v);
    Channels c = transposed(s, 0);
    if (secondary.known()) {
        __m256 sv;
        const Channels suv = transposed(s, 12, &sv);
        const Channels light = transposed(s, 8);
        const Channels t = surfaceChannels(secondary, suv.b, sv);
        c.r = _mm256_add_ps(c.r, _mm256_mul_ps(light.r, t.r));
        c.g = _mm256_add_ps(c.g, _mm256_mul_ps(light.g, t.g));
        c.b = _mm256_add_ps(c.b, _mm256_mul_ps(light.b, t.b));
    }
    const Channels t = surfaceChannels(surface, uv.b, v);
    _mm256_storeu_ps(out, _mm256_mul_ps(c.r, t.r));
    _mm256_storeu_ps(out + lanes, _mm256_mul_ps(c.g, t.g));
    _mm256_storeu_ps(out + 2 * lanes, _mm256_mul_ps(c.b, t.b));
}

// ToneTable::indexOf in every lane.
KESTONIA_AVX2 inline __m256i toneIndices(__m256 channel) {
    const __m256 scaled = _mm256_mul_ps(channel, _mm256_set1_ps(255.0f));
    // maxps and minps return their second operand when the first is NaN,
    // which sends a NaN channel to 0, as indexOf does.
    const __m256 low = _mm256_max_ps(scaled, _mm256_setzero_ps());
    return _mm256_cvttps_epi32(_mm256_min_ps(low, _mm256_set1_ps(65535.0f)));
}

template <int lane>
KESTONIA_AVX2 inline std::uint32_t tonedPixel(const std::uint8_t* table, __m128i rg, __m128i b) {
    return std::uint32_t{table[_mm_extract_epi16(rg, 2 * lane)]} << 16 |
           std::uint32_t{table[_mm_extract_epi16(rg, 2 * lane + 1)]} << 8 |
           table[_mm_extract_epi16(b, 2 * lane)];
}

// Eight pixels from eight reds, greens and blues.
KESTONIA_AVX2 inline void toneEight(const float* in, const std::uint8_t* table,
                                    std::uint32_t* pixels) {
    const __m256i r = toneIndices(_mm256_loadu_ps(in));
    const __m256i g = toneIndices(_mm256_loadu_ps(in + lanes));
    const __m256i b = toneIndices(_mm256_loadu_ps(in + 2 * lanes));
    // Every index fits in 16 bits: a pixel's red and green share a lane.
    const __m256i rg = _mm256_or_si256(r, _mm256_slli_epi32(g, 16));
    const __m128i rgLow = _mm256_castsi256_si128(rg), rgHigh = _mm256_extracti128_si256(rg, 1);
    const __m128i bLow = _mm256_castsi256_si128(b), bHigh = _mm256_extracti128_si256(b, 1);
    pixels[0] = tonedPixel<0>(table, rgLow, bLow);
    pixels[1] = tonedPixel<1>(table, rgLow, bLow);
    pixels[2] = tonedPixel<2>(table, rgLow, bLow);
    pixels[3] = tonedPixel<3>(table, rgLow, bLow);
    pixels[4] = tonedPixel<0>(table, rgHigh, bHigh);
    pixels[5] = tonedPixel<1>(table, rgHigh, bHigh);
    pixels[6] = tonedPixel<2>(table, rgHigh, bHigh);
    pixels[7] = tonedPixel<3>(table, rgHigh, bHigh);
}

}  // namespace

KESTONIA_AVX2 std::uint32_t colorPixelGroupsAvx2(const SampleRecord* samples, std::uint32_t count,
                                               const SurfaceColors& surfaces, Color4* colors) {
    SurfaceColors::Reader surfaceColor(surfaces);
    SurfaceColors::Reader secondarySurfaceColor(surfaces);
    std::uint32_t end = 0;
    for (; end + lanes <= count; end += lanes) {
        const SampleRecord* const s = samples + end;
        float* const group = &colors[end].r;
        const SceneObject* const object = s[0].object;
        const SceneObject* const secondaryObject = s[0].secondaryObject;
        bool same = object != nullptr;
        for (std::uint32_t i = 1; i < lanes && same; ++i) {
            same = s[i].object == object && s[i].secondaryObject == secondaryObject;
        }
        const SurfaceColors::Source surface =
            same ? surfaceColor.source(object) : SurfaceColors::Source{};
        const SurfaceColors::Source secondary = surface.known() && secondaryObject != nullptr
                                                    ? secondarySurfaceColor.source(secondaryObject)
                                                    : SurfaceColors::Source{};
        if (surface.known() && (secondaryObject == nullptr || secondary.known())) {
            colorEight(s, surface, secondary, group);
            continue;
        }
        // Edges between surfaces, and materials that must be asked: pixel by pixel.
        alignas(16) Color4 c[lanes];
        for (std::uint32_t i = 0; i < lanes; ++i) {
            _mm_store_ps(&c[i].r, displayedColor(s[i], surfaceColor, secondarySurfaceColor));
        }
        for (std::uint32_t i = 0; i < lanes; ++i) {
            group[i] = c[i].r;
            group[lanes + i] = c[i].g;
            group[2 * lanes + i] = c[i].b;
        }
    }
    return end;
}

KESTONIA_AVX2 void writePixelRowAvx2(const SampleRecord* samples, std::uint32_t count,
                                     const SurfaceColors& surfaces, const ToneTable& tone,
                                     Color4* colors, std::uint32_t* pixels) {
    // First the colours of the whole row, then their tone: done group by
    // group, the two made one long chain of dependent steps per eight pixels,
    // which left the core waiting.
    const std::uint32_t end = colorPixelGroupsAvx2(samples, count, surfaces, colors);
    for (std::uint32_t x = 0; x < end; x += lanes) toneEight(&colors[x].r, tone.data(), pixels + x);
    writePixelsOneByOne(samples, end, count, surfaces, tone, pixels);
}
#endif
