#include "render/PixelRow.h"

PixelRowWriter pixelRowWriter(SimdTarget target) {
#if defined(__x86_64__)
    if (target == SimdTarget::Avx512 && avx512ByteLookupsSupported()) return writePixelRowAvx512;
    if (target != SimdTarget::Sse2) return writePixelRowAvx2;
#else
    (void)target;
#endif
    return writePixelRowSse2;
}

void writePixelsOneByOne(const SampleRecord* samples, std::uint32_t begin, std::uint32_t end,
                         const SurfaceColors& surfaces, const ToneTable& tone,
                         std::uint32_t* pixels) {
    SurfaceColors::Reader surfaceColor(surfaces);
    SurfaceColors::Reader secondarySurfaceColor(surfaces);
    for (std::uint32_t x = begin; x < end; ++x) {
        pixels[x] = tone.pixel(displayedColor(samples[x], surfaceColor, secondarySurfaceColor));
    }
}

void writePixelRowSse2(const SampleRecord* samples, std::uint32_t count,
                       const SurfaceColors& surfaces, const ToneTable& tone, Color4* colors,
                       std::uint32_t* pixels) {
    SurfaceColors::Reader surfaceColor(surfaces);
    SurfaceColors::Reader secondarySurfaceColor(surfaces);
    // First every pixel's colour, then the tone mapping four pixels at a time:
    // the table lookups of four pixels are then under way together instead of
    // each waiting for its own pixel's arithmetic.
    for (std::uint32_t x = 0; x < count; ++x) {
        _mm_storeu_ps(&colors[x].r,
                      displayedColor(samples[x], surfaceColor, secondarySurfaceColor));
    }
    std::uint32_t x = 0;
    for (; x + 4 <= count; x += 4) tone.pixels(colors + x, pixels + x);
    for (; x < count; ++x) pixels[x] = tone.pixel(colors[x]);
}
