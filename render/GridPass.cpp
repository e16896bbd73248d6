#include "render/Renderer.h"

// Every fourth point of every fourth row, including the column and row just
// past the picture when they fall on the grid: the refinement interpolates
// between these.
void Renderer::gridPass(FrameContext& frame) {
    const std::uint32_t rows = gridHeight / 4 + 1;
#pragma omp for schedule(dynamic)
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t y = row * 4;
        for (std::uint32_t x = 0; x <= gridWidth; x += 4) tracePoint(frame, x, y);
    }
}
