#include "render/Interpolation.h"
#include "render/Renderer.h"

// The midpoints of cell edges at one refinement step, read only from the
// cell corners, which an earlier step finished.

// On corner row R, the point between each two corners.
void Renderer::horizontalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    for (std::uint32_t x = half; x < gridWidth; x += step) {
        const SampleRecord& left = sampleAt(x - half, R);
        const SampleRecord& right = sampleAt(x + half, R);
        if (agree(left, right)) {
            fillMidpoint(sampleSlot(x, R), left, right);
            ++frame.counters->interpolatedPoints;
        } else {
            tracePoint(frame, x, R);
        }
    }
}

// Below corner row R, the point between each corner and the one beneath it.
void Renderer::verticalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    if (R + half >= gridHeight) return;
    for (std::uint32_t x = 0; x <= gridWidth; x += step) {
        const SampleRecord& above = sampleAt(x, R);
        const SampleRecord& below = sampleAt(x, R + step);
        if (agree(above, below)) {
            fillMidpoint(sampleSlot(x, R + half), above, below);
            ++frame.counters->interpolatedPoints;
        } else {
            tracePoint(frame, x, R + half);
        }
    }
}
