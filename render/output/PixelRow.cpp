// Built once per target: see render/simd/KernelBegin.h.
#include "render/output/PixelRow.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "material/Texture.h"

#include "render/simd/KernelBegin.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// Pixels a group.
constexpr std::uint32_t group = lanes;

// Three floats of a group's samples, one sample per lane, for groups of the
// target's width (V = vfloat) or of four pixels (vfloat4) where a group of
// the target's width crosses an edge between surfaces.
template <class V>
struct Channels {
    V r, g, b;
};

// The four floats at `offset` of a group's records, transposed: lane i of
// the answer's float k holds float offset + k of record i. Each 128-bit part
// takes four records, the transposition within it.
template <class V>
struct Quad {
    V f[4];
};
template <class V>
inline Quad<V> transposed(const SampleRecord* s, std::uint32_t offset) {
    constexpr std::size_t recordFloats = sizeof(SampleRecord) / sizeof(float);
    constexpr std::size_t stride = 4 * recordFloats;
    const float* p = reinterpret_cast<const float*>(s) + offset;
    const V a = V::loadQuads(p, stride);
    const V b = V::loadQuads(p + recordFloats, stride);
    const V c = V::loadQuads(p + 2 * recordFloats, stride);
    const V d = V::loadQuads(p + 3 * recordFloats, stride);
    const V ab01 = keepAllLanes(unpackLow(a, b)), ab23 = keepAllLanes(unpackHigh(a, b));
    const V cd01 = keepAllLanes(unpackLow(c, d)), cd23 = keepAllLanes(unpackHigh(c, d));
    return {{shuffle<0x44>(ab01, cd01), shuffle<0xee>(ab01, cd01), shuffle<0x44>(ab23, cd23),
             shuffle<0xee>(ab23, cd23)}};
}

// Where the fields lie among a record's floats, which depends on the size of
// a pointer (8 bytes here, 4 in WebAssembly's 32-bit memory).
constexpr std::uint32_t floatAt(std::size_t offset) {
    return static_cast<std::uint32_t>(offset / sizeof(float));
}
constexpr std::uint32_t uAt = floatAt(offsetof(SampleRecord, u));
constexpr std::uint32_t vAt = floatAt(offsetof(SampleRecord, v));
constexpr std::uint32_t lightAt = floatAt(offsetof(SampleRecord, secondaryColor));
constexpr std::uint32_t secondaryUAt = floatAt(offsetof(SampleRecord, secondaryU));
constexpr std::uint32_t secondaryVAt = floatAt(offsetof(SampleRecord, secondaryV));
static_assert(sizeof(SampleRecord) == 16 * sizeof(float) && uAt >= 4 && vAt < 8 && lightAt >= 4 &&
              secondaryUAt >= 8);

// Float `index` of each record, from its four quads transposed.
template <class V>
inline V field(const Quad<V> (&quads)[4], std::uint32_t index) {
    return quads[index / 4].f[index % 4];
}

// Byte shift / 8 of each lane, times byteToChannel.
template <int shift, class V>
inline V byteChannel(typename V::integers bytes) {
    using I = typename V::integers;
    return V::fromIntegers(bytes.template shiftRight<shift>() & I::broadcast(0xff)) *
           V::broadcast(byteToChannel);
}

// TexelLookup::lanes for a group's coordinates: per lane the scalar lookup's
// product, truncation, masks and index, and its texel's bytes x
// byteToChannel.
template <class V>
inline Channels<V> texels(const TexelLookup& t, V u, V v) {
    using I = typename V::integers;
    const I x = (u * V::broadcast(t.scaleU)).truncate();
    const I y = (v * V::broadcast(t.scaleV)).truncate();
    const I index =
        (y & I::broadcast(t.maskV)) * I::broadcast(t.pitch) + (x & I::broadcast(t.maskU));
    const I b = I::gather(t.packedTexels, index);
    return {byteChannel<0, V>(b), byteChannel<8, V>(b), byteChannel<16, V>(b)};
}

// The colours of a group's samples from `source` at their coordinates: a
// uniform surface's colour in every lane, as the scalar lookup answers it.
template <class V>
inline Channels<V> surfaceChannels(const SurfaceColors::Source& source, V u, V v) {
    if (source.image != nullptr) return texels(*source.image, u, v);
    const Color4& c = *source.uniform;
    return {V::broadcast(c.r), V::broadcast(c.g), V::broadcast(c.b)};
}

// The colours of a group's samples that show `surface`, and `secondary`
// (none for no secondary object): its reds from `out` on, its greens from
// out + stride and its blues from out + 2 x stride.
template <class V>
inline void colorGroup(const SampleRecord* s, const SurfaceColors::Source& surface,
                       const SurfaceColors::Source& secondary, float* out, std::uint32_t stride) {
    Quad<V> quads[4];
    quads[0] = transposed<V>(s, 0);
    quads[1] = transposed<V>(s, 4);
    Channels<V> c = {quads[0].f[0], quads[0].f[1], quads[0].f[2]};
    if (secondary.known()) {
        quads[2] = transposed<V>(s, 8);
        quads[3] = transposed<V>(s, 12);
        const Channels<V> light = {field(quads, lightAt), field(quads, lightAt + 1),
                                   field(quads, lightAt + 2)};
        const Channels<V> t =
            surfaceChannels(secondary, field(quads, secondaryUAt), field(quads, secondaryVAt));
        c.r = c.r + light.r * t.r;
        c.g = c.g + light.g * t.g;
        c.b = c.b + light.b * t.b;
    }
    const Channels<V> t = surfaceChannels(surface, field(quads, uAt), field(quads, vAt));
    (c.r * t.r).storeu(out);
    (c.g * t.g).storeu(out + stride);
    (c.b * t.b).storeu(out + 2 * stride);
}

// Whether the `n` samples from `s` all show the same surfaces, each of which
// is found without asking its material: then their sources.
inline bool sameKnownSurfaces(const SampleRecord* s, std::uint32_t n,
                              SurfaceColors::Reader& surfaceColor,
                              SurfaceColors::Reader& secondarySurfaceColor,
                              SurfaceColors::Source& surface, SurfaceColors::Source& secondary) {
    const SceneObject* const object = s[0].object;
    const SceneObject* const secondaryObject = s[0].secondaryObject;
    if (object == nullptr) return false;
    for (std::uint32_t i = 1; i < n; ++i) {
        if (s[i].object != object || s[i].secondaryObject != secondaryObject) return false;
    }
    surface = surfaceColor.source(object);
    if (!surface.known()) return false;
    secondary = secondaryObject != nullptr ? secondarySurfaceColor.source(secondaryObject)
                                           : SurfaceColors::Source{};
    return secondaryObject == nullptr || secondary.known();
}

// ToneTable::indexOf in every lane: maxps and minps return their second
// operand when the first is NaN, which sends a NaN channel to 0.
inline vint toneIndices(vfloat channel) {
    const vfloat scaled = channel * vfloat::broadcast(255.0f);
    const vfloat held = min(max(scaled, vfloat::zero()), vfloat::broadcast(65535.0f));
#ifdef __EMSCRIPTEN__
    // Held in 0 .. 65535, where WebAssembly's own conversion gives the same.
    return {(__m128i)wasm_i32x4_trunc_sat_f32x4((v128_t)held.v)};
#else
    return held.truncate();
#endif
}

// A group's reds, greens and blues replaced by their indices in the tone's
// table.
inline void toneIndicesInPlace(float* channels) {
    for (std::uint32_t c = 0; c < 3; ++c) {
        float* const p = channels + c * group;
        const vint indices = toneIndices(vfloat::loadu(p));
        // The same bytes as integers (vint stores are free to alias).
        indices.store(reinterpret_cast<std::int32_t*>(p));
    }
}

// A group's pixels from the tone's indices of its reds, greens and blues.
inline void lookUpGroup(const float* indices, const std::uint8_t* table, std::uint32_t* pixels) {
    const auto at = [indices, table](std::uint32_t k) {
        std::int32_t index;
        std::memcpy(&index, indices + k, sizeof index);
        return std::uint32_t{table[index]};
    };
    for (std::uint32_t i = 0; i < group; ++i) {
        pixels[i] = at(i) << 16 | at(group + i) << 8 | at(2 * group + i);
    }
}

// The colours of the row's whole groups, each group's in the room of its
// pixels in `colors` as its reds, greens and blues; the answer is the pixels
// so coloured (count rounded down to whole groups).
std::uint32_t colorPixelGroups(const SampleRecord* samples, std::uint32_t count,
                               const SurfaceColors& surfaces, Color4* colors) {
    SurfaceColors::Reader surfaceColor(surfaces);
    SurfaceColors::Reader secondarySurfaceColor(surfaces);
    SurfaceColors::Source surface;
    SurfaceColors::Source secondary;
    std::uint32_t end = 0;
    for (; end + group <= count; end += group) {
        const SampleRecord* const s = samples + end;
        float* const out = &colors[end].r;
        if (sameKnownSurfaces(s, group, surfaceColor, secondarySurfaceColor, surface, secondary))
            [[likely]] {
            colorGroup<vfloat>(s, surface, secondary, out, group);
            continue;
        }
        // Edges between surfaces, and materials that must be asked: four
        // pixels at a time where they show the same surfaces (on the wide
        // targets, most of such a group does), else pixel by pixel.
        for (std::uint32_t q = 0; q < group; q += 4) {
            if (group > 4 && sameKnownSurfaces(s + q, 4, surfaceColor, secondarySurfaceColor,
                                               surface, secondary)) {
                colorGroup<vfloat4>(s + q, surface, secondary, out + q, group);
                continue;
            }
            alignas(16) Color4 c[4];
            for (std::uint32_t i = 0; i < 4; ++i) {
                _mm_store_ps(&c[i].r,
                             displayedColor(s[q + i], surfaceColor, secondarySurfaceColor));
            }
            for (std::uint32_t i = 0; i < 4; ++i) {
                out[q + i] = c[i].r;
                out[group + q + i] = c[i].g;
                out[2 * group + q + i] = c[i].b;
            }
        }
    }
    return end;
}

}  // namespace

void writePixelRow(const SampleRecord* samples, std::uint32_t count, const SurfaceColors& surfaces,
                   const ToneTable& tone, Color4* colors, std::uint32_t* pixels) {
    // The whole row's colours, then their tone's indices, then the lookups,
    // each a pass of its own: done group by group, each step waited on the
    // one before (the lookups on loads of indices just stored), which left
    // the core waiting.
    const std::uint32_t end = colorPixelGroups(samples, count, surfaces, colors);
    for (std::uint32_t x = 0; x < end; x += group) toneIndicesInPlace(&colors[x].r);
    for (std::uint32_t x = 0; x < end; x += group)
        lookUpGroup(&colors[x].r, tone.data(), pixels + x);
    writePixelsOneByOne(samples, end, count, surfaces, tone, pixels);
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"

#if KESTONIA_KERNEL_TARGET == 2
namespace simd_avx512 {

namespace {

static_assert(group == 16);
// The zero-masking forms, whose unused source is zero rather than undefined
// (which GCC reads as uninitialised); every lane is kept.
constexpr __mmask16 allLanes = 0xffff;

KESTONIA_AVX512_BYTES inline __m512i byteToneIndices(__m512 channel) {
    return toneIndices(vfloat16{channel}).v;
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

// Pixel i of a group's colours, looked up channel by channel.
inline std::uint32_t groupPixel(const float* colors, std::uint32_t i, const ToneTable& tone) {
    return tone.pixel(Color4{colors[i], colors[group + i], colors[2 * group + i], 0.0f});
}

// A group's pixels: each channel's entry by byte permutations where its
// index is below 512, else read from the table.
KESTONIA_AVX512_BYTES inline void toneSixteen(const float* colors, const SmallTable& small,
                                              const ToneTable& tone, std::uint32_t* pixels) {
    const __m512i r = byteToneIndices(_mm512_loadu_ps(colors));
    const __m512i g = byteToneIndices(_mm512_loadu_ps(colors + group));
    const __m512i b = byteToneIndices(_mm512_loadu_ps(colors + 2 * group));
    const __m512i last = _mm512_set1_epi32(511);
    // Pixels with a channel past the small table's end.
    const __mmask16 large = _mm512_cmpgt_epu32_mask(r, last) | _mm512_cmpgt_epu32_mask(g, last) |
                            _mm512_cmpgt_epu32_mask(b, last);
    // Bytes 0 to 15 the low eight bits of the reds' indices, 16 to 31 the
    // greens', 32 to 47 the blues'; their ninth bits in `upper`.
    __m512i indices = _mm512_maskz_inserti32x4(allLanes, _mm512_setzero_si512(),
                                               _mm512_maskz_cvtepi32_epi8(allLanes, r), 0);
    indices =
        _mm512_maskz_inserti32x4(allLanes, indices, _mm512_maskz_cvtepi32_epi8(allLanes, g), 1);
    indices =
        _mm512_maskz_inserti32x4(allLanes, indices, _mm512_maskz_cvtepi32_epi8(allLanes, b), 2);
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
        32, 16, 0,  0,  33, 17, 1,  0,  34, 18, 2,  0,  35, 19, 3,  0,  36, 20, 4,  0,  37, 21,
        5,  0,  38, 22, 6,  0,  39, 23, 7,  0,  40, 24, 8,  0,  41, 25, 9,  0,  42, 26, 10, 0,
        43, 27, 11, 0,  44, 28, 12, 0,  45, 29, 13, 0,  46, 30, 14, 0,  47, 31, 15, 0};
    const __mmask64 noAlpha = 0x7777777777777777ull;
    _mm512_storeu_si512(pixels,
                        _mm512_maskz_permutexvar_epi8(noAlpha, _mm512_load_si512(order), toned));
    for (unsigned bits = large; bits != 0; bits &= bits - 1) {
        const std::uint32_t i = static_cast<std::uint32_t>(__builtin_ctz(bits));
        pixels[i] = groupPixel(colors, i, tone);
    }
}

}  // namespace

KESTONIA_AVX512_BYTES void writePixelRowByteLookups(const SampleRecord* samples,
                                                    std::uint32_t count,
                                                    const SurfaceColors& surfaces,
                                                    const ToneTable& tone, Color4* colors,
                                                    std::uint32_t* pixels) {
    const std::uint32_t end = colorPixelGroups(samples, count, surfaces, colors);
    SmallTable small;
    for (int q = 0; q < 8; ++q) small.part[q] = _mm512_loadu_si512(tone.data() + 64 * q);
    for (std::uint32_t x = 0; x < end; x += group)
        toneSixteen(&colors[x].r, small, tone, pixels + x);
    writePixelsOneByOne(samples, end, count, surfaces, tone, pixels);
}

}  // namespace simd_avx512
#endif
