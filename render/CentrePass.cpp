#include "render/Interpolation.h"
#include "render/Renderer.h"

// The cell centres of row y at one refinement step, from the four edge
// midpoints around each, which the edge step finished.
void Renderer::centres(FrameContext& frame, std::uint32_t y, std::uint32_t step) {
    const std::uint32_t half = step / 2;
    if (y + half > gridHeight) return;
    for (std::uint32_t x = half; x + half <= gridWidth; x += step) {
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
