#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/Maths.h"
#include "render/SampleRecord.h"
#include "render/SimdTarget.h"
#include "render/SurfaceColors.h"
#include "render/ToneTable.h"

// The output pass's work on one row of samples: each one's displayed colour,
// (color + secondaryColor x secondary surface) x surface, toned to a pixel.
// Every target does, per pixel and channel, the same IEEE operations in the
// same order, so they all give the same bytes. `colors` has room for `count`
// colours, for the calling thread's own use.
using PixelRowWriter = void (*)(const SampleRecord* samples, std::uint32_t count,
                                const SurfaceColors& surfaces, const ToneTable& tone,
                                Color4* colors, std::uint32_t* pixels);

// The writer built for the target, which this processor must run.
PixelRowWriter pixelRowWriter(SimdTarget target);

void writePixelRowSse2(const SampleRecord* samples, std::uint32_t count,
                       const SurfaceColors& surfaces, const ToneTable& tone, Color4* colors,
                       std::uint32_t* pixels);
// Eight pixels at a time where they show the same surfaces through image
// lookups or one colour everywhere (the glass ball); by image lookups alone,
// 93 % of a frame's groups of eight.
void writePixelRowAvx2(const SampleRecord* samples, std::uint32_t count,
                       const SurfaceColors& surfaces, const ToneTable& tone, Color4* colors,
                       std::uint32_t* pixels);
// The AVX2 writer's colours, and the tone of sixteen pixels at a time by
// byte permutations of the table's first 512 entries (channels up to 2),
// which hold all but a few of a frame's channels; only those beyond are
// looked up one by one. (With 256 entries, one group of sixteen in ten had
// such a channel.) For the AVX-512 target, on processors with its byte
// instructions; without them it takes the AVX2 writer.
void writePixelRowAvx512(const SampleRecord* samples, std::uint32_t count,
                         const SurfaceColors& surfaces, const ToneTable& tone, Color4* colors,
                         std::uint32_t* pixels);
bool avx512ByteLookupsSupported();

// The wide writers' shared parts. The colours of the row's whole groups of
// eight pixels, each group's in the room of its eight in `colors` as eight
// reds, eight greens and eight blues; the answer is the pixels so coloured
// (count rounded down to a multiple of eight).
std::uint32_t colorPixelGroupsAvx2(const SampleRecord* samples, std::uint32_t count,
                                   const SurfaceColors& surfaces, Color4* colors);
// Pixels `begin` to `end` of the row, each on its own.
void writePixelsOneByOne(const SampleRecord* samples, std::uint32_t begin, std::uint32_t end,
                         const SurfaceColors& surfaces, const ToneTable& tone,
                         std::uint32_t* pixels);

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
