#include "render/Renderer.h"

// Surface colours are applied here, per pixel, after interpolation: that is
// what keeps textures sharp where the lighting was interpolated.
void Renderer::outputRow(const FrameShare& share, std::uint32_t y, const SampleRecord* rowSamples,
                         Color4* colors) const {
    writePixelRow(rowSamples, width, *share.surfaceColors, toneTable, colors,
                  share.pixels + static_cast<std::size_t>(y) * width);
}
