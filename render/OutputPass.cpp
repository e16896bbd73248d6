#include <emmintrin.h>

#include "material/Material.h"
#include "render/Renderer.h"
#include "scene/SceneObject.h"

// Surface colours are applied here, per pixel, after interpolation: that is
// what keeps textures sharp where the lighting was interpolated.
void Renderer::outputRow(std::uint32_t* pixels, std::uint32_t y, const SampleRecord* rowSamples,
                         Color4* colors) const {
    // A local, because every pixel store could otherwise change it as far as
    // the compiler knows, and it would read it again for every pixel.
    const std::uint32_t rowLength = width;
    std::uint32_t* const row = pixels + static_cast<std::size_t>(y) * rowLength;
    SurfaceColors::Reader surfaceColor(surfaceColors);
    SurfaceColors::Reader secondarySurfaceColor(surfaceColors);
    // First every pixel's colour, then the tone mapping four pixels at a time:
    // the table lookups of four pixels are then under way together instead of
    // each waiting for its own pixel's arithmetic.
    for (std::uint32_t x = 0; x < rowLength; ++x) {
        const SampleRecord& s = rowSamples[x];
        // Only a root that some camera ray escapes leaves a sample without an
        // object; it is shown black.
        if (s.object == nullptr) {
            _mm_storeu_ps(&colors[x].r, _mm_setzero_ps());
            continue;
        }
        // r, g and b side by side, each lane the scalar rule for its channel.
        __m128 c = _mm_loadu_ps(&s.color.r);
        if (s.secondaryObject != nullptr) {
            const __m128 t = secondarySurfaceColor(s.secondaryObject, s.secondaryU, s.secondaryV);
            c = _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(&s.secondaryColor.r), t));
        }
        _mm_storeu_ps(&colors[x].r, _mm_mul_ps(c, surfaceColor(s.object, s.u, s.v)));
    }
    std::uint32_t x = 0;
    for (; x + 4 <= rowLength; x += 4) toneTable.pixels(colors + x, row + x);
    for (; x < rowLength; ++x) row[x] = toneTable.pixel(colors[x]);
}
