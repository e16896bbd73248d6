#include "render/Interpolation.h"
#include "render/Renderer.h"

// The cell centres of row y at one refinement step, from the four edge
// midpoints around each, which the edge step finished. Row pointers and
// bounds are locals, as in the edge steps.
void Renderer::centres(FrameContext& frame, std::uint32_t y, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    if (y + half > gridHeight) return;
    const std::uint32_t end = gridWidth;
    const SampleRecord* const aboveRow = &sampleAt(0, y - half);
    const SampleRecord* const belowRow = &sampleAt(0, y + half);
    SampleRecord* const row = &sampleSlot(0, y);
    for (std::uint32_t x = half; x + half <= end; x += step) {
        const SampleRecord& left = row[x - half];
        const SampleRecord& right = row[x + half];
        const SampleRecord& above = aboveRow[x];
        const SampleRecord& below = belowRow[x];
        if (centreAgrees(left, right, above, below)) {
            fillCentre(row[x], left, right, above, below);
            ++frame.counters->interpolatedPoints;
        } else {
            tracePoint(frame, x, y);
        }
    }
}
