// render/output: the output pass, surface colours times each sample's light,
// toned into the picture's pixels a row at a time.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/Maths.h"
#include "render/output/SurfaceColors.h"
#include "render/output/ToneTable.h"
#include "render/sample/SampleRecord.h"
#include "render/simd/KernelTargets.h"

// The output pass's work on one row of samples: each one's displayed colour,
// (color + secondaryColor x secondary surface) x surface, toned to a pixel.
// Every target does, per pixel and channel, the same IEEE operations in the
// same order as writePixelsOneByOne, so they all give the same bytes.
// `colors` has room for `count` colours, for the calling thread's own use.
using PixelRowWriter = void (*)(const SampleRecord* samples, std::uint32_t count,
                                const SurfaceColors& surfaces, const ToneTable& tone,
                                Color4* colors, std::uint32_t* pixels);

// As many pixels at a time as the target has lanes where they all show the
// same surfaces through image lookups or one colour everywhere (the glass
// ball), in passes over the row: their colours, then their indices in the
// tone's table (over the colours), then its entries; the others one by one.
KESTONIA_KERNEL_FOR_EACH_TARGET(void writePixelRow(const SampleRecord* samples, std::uint32_t count,
                                                   const SurfaceColors& surfaces,
                                                   const ToneTable& tone, Color4* colors,
                                                   std::uint32_t* pixels);)
// The AVX-512 writer's colours, and the tone of sixteen pixels at a time by
// byte permutations of the table's first 512 entries (channels up to 2),
// which hold all but a few of a frame's channels (with 256, about one group
// of sixteen in ten would have one beyond); only those beyond are looked up
// one by one. For processors with AVX-512's byte instructions.
namespace simd_avx512 {
void writePixelRowByteLookups(const SampleRecord* samples, std::uint32_t count,
                              const SurfaceColors& surfaces, const ToneTable& tone, Color4* colors,
                              std::uint32_t* pixels);
}

// Whether this processor has the byte instructions.
inline bool avx512ByteLookupsSupported() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

// The writer built for the target, which this processor must run; AVX-512's
// with the byte lookups where `byteLookups` says the processor has them.
inline PixelRowWriter pixelRowWriter(SimdTarget target,
                                     bool byteLookups = avx512ByteLookupsSupported()) {
#if defined(__x86_64__)
    if (target == SimdTarget::Avx512 && byteLookups) return &simd_avx512::writePixelRowByteLookups;
#else
    (void)byteLookups;
#endif
    return KESTONIA_KERNEL(target, writePixelRow);
}

// One sample's colour before tone: r, g and b in the first three lanes. Only
// a root that some camera ray escapes leaves a sample without an object; it
// is shown black.
inline __m128 displayedColor(const SampleRecord& s, SurfaceColors::Reader& surfaceColor,
                             SurfaceColors::Reader& secondarySurfaceColor) {
    if (s.object == nullptr) return _mm_setzero_ps();
    // r, g and b side by side, each lane the scalar rule for its channel.
    __m128 c = _mm_loadu_ps(&s.color.r);
    if (s.secondaryObject != nullptr) {
        const __m128 t = secondarySurfaceColor(s.secondaryObject, s.secondaryU, s.secondaryV);
        c = _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(&s.secondaryColor.r), t));
    }
    return _mm_mul_ps(c, surfaceColor(s.object, s.u, s.v));
}

// Pixels `begin` to `end` of the row, each on its own: the rules every
// writer follows.
inline void writePixelsOneByOne(const SampleRecord* samples, std::uint32_t begin, std::uint32_t end,
                                const SurfaceColors& surfaces, const ToneTable& tone,
                                std::uint32_t* pixels) {
    SurfaceColors::Reader surfaceColor(surfaces);
    SurfaceColors::Reader secondarySurfaceColor(surfaces);
    for (std::uint32_t x = begin; x < end; ++x) {
        pixels[x] = tone.pixel(displayedColor(samples[x], surfaceColor, secondarySurfaceColor));
    }
}
