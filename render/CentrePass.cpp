#include "render/Interpolation.h"
#include "render/Renderer.h"

// The cell centres at this refinement step, from the four edge midpoints
// around each, which the edge pass finished.
void Renderer::centrePass(FrameContext& frame, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    const std::uint32_t rows = (gridHeight - step) / step + 1;
#pragma omp for schedule(dynamic)
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t y = half + row * step;
        for (std::uint32_t x = half; x <= gridWidth - half; x += step) {
            const SampleRecord& left = sampleAt(x - half, y);
            const SampleRecord& right = sampleAt(x + half, y);
            const SampleRecord& above = sampleAt(x, y - half);
            const SampleRecord& below = sampleAt(x, y + half);
            if (centreAgrees(left, right, above, below)) {
                fillCentre(sampleSlot(x, y), left, right, above, below);
                ++frame.counters->interpolatedPoints;
            } else {
                tracePoint(frame, x, y);
            }
        }
    }
}
