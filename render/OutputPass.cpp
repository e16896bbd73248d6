#include "material/Material.h"
#include "render/Renderer.h"
#include "scene/SceneObject.h"

// Surface colours are applied here, per pixel, after interpolation: that is
// what keeps textures sharp where the lighting was interpolated.
void Renderer::outputRow(std::uint32_t* pixels, std::uint32_t y) const {
    std::uint32_t* const row = pixels + static_cast<std::size_t>(y) * width;
    SurfaceColors::Reader surfaceColor(surfaceColors);
    SurfaceColors::Reader secondarySurfaceColor(surfaceColors);
    for (std::uint32_t x = 0; x < width; ++x) {
        const SampleRecord& s = sampleAt(x, y);
        // Only a root that some camera ray escapes leaves a sample without an object.
        if (s.object == nullptr) {
            row[x] = 0;
            continue;
        }
        Color4 c = s.color;
        if (s.secondaryObject != nullptr) {
            const Color4 t = secondarySurfaceColor(s.secondaryObject, s.secondaryU, s.secondaryV);
            c.r += s.secondaryColor.r * t.r;
            c.g += s.secondaryColor.g * t.g;
            c.b += s.secondaryColor.b * t.b;
        }
        const Color4 t = surfaceColor(s.object, s.u, s.v);
        c.r *= t.r;
        c.g *= t.g;
        c.b *= t.b;
        row[x] = toneTable.pixel(c);
    }
}
