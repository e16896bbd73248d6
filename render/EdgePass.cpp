#include "render/Interpolation.h"
#include "render/Renderer.h"

// The midpoints of cell edges at one refinement step, read only from the
// cell corners, which an earlier step finished. Row pointers and bounds are
// locals: a sample written through a vector store could otherwise, as far
// as the compiler knows, change the renderer's own fields.

// On corner row R, the point between each two corners.
void Renderer::horizontalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    const std::uint32_t end = gridWidth;
    SampleRecord* const row = &sampleSlot(0, R);
    for (std::uint32_t x = half; x < end; x += step) {
        const SampleRecord& left = row[x - half];
        const SampleRecord& right = row[x + half];
        if (agree(left, right)) {
            fillMidpoint(row[x], left, right);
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
    const std::uint32_t end = gridWidth;
    const SampleRecord* const aboveRow = &sampleAt(0, R);
    const SampleRecord* const belowRow = &sampleAt(0, R + step);
    SampleRecord* const row = &sampleSlot(0, R + half);
    for (std::uint32_t x = 0; x <= end; x += step) {
        const SampleRecord& above = aboveRow[x];
        const SampleRecord& below = belowRow[x];
        if (agree(above, below)) {
            fillMidpoint(row[x], above, below);
            ++frame.counters->interpolatedPoints;
        } else {
            tracePoint(frame, x, R + half);
        }
    }
}
