#include "render/Interpolation.h"
#include "render/Renderer.h"

// The midpoints of the cell edges at this refinement step: on each row of
// corners, the point between two corners and the point below the left one.
// Both read only corners, which earlier passes finished.
void Renderer::edgePass(FrameContext& frame, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    const std::uint32_t rows = gridHeight / step + 1;
#pragma omp for schedule(dynamic)
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint32_t R = row * step;
        for (std::uint32_t x = half; x <= gridWidth + half; x += step) {
            if (x < gridWidth) {
                const SampleRecord& left = sampleAt(x - half, R);
                const SampleRecord& right = sampleAt(x + half, R);
                if (agree(left, right)) {
                    fillMidpoint(sampleSlot(x, R), left, right);
                    ++frame.counters->interpolatedPoints;
                } else {
                    tracePoint(frame, x, R);
                }
            }
            if (R + half < gridHeight) {
                const SampleRecord& above = sampleAt(x - half, R);
                const SampleRecord& below = sampleAt(x - half, R + step);
                if (agree(above, below)) {
                    fillMidpoint(sampleSlot(x - half, R + half), above, below);
                    ++frame.counters->interpolatedPoints;
                } else {
                    tracePoint(frame, x - half, R + half);
                }
            }
        }
    }
}
