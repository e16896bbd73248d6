#include "render/Interpolation.h"
#include "render/Renderer.h"

// The cell centres of row y at one refinement step, from the four edge
// midpoints around each, which the edge step finished.
void Renderer::centres(FrameContext& frame, std::uint32_t y, std::uint32_t step,
                       const SampleRecord* above, SampleRecord* row, const SampleRecord* below) {
    const std::uint32_t half = step / 2;
    if (y + half > gridHeight) return;
    // A local, because the compiler cannot tell that the stores leave it alone.
    const std::uint32_t end = gridWidth;
    PointQueue queue;
    for (std::uint32_t x = half; x + half <= end; x += step) {
        const SampleRecord& left = row[x - half];
        const SampleRecord& right = row[x + half];
        if (centreAgrees(left, right, above[x], below[x])) {
            fillCentre(row[x], left, right, above[x], below[x]);
            ++frame.counters->interpolatedPoints;
            noteClass(x, y, SampleClass::Interpolated);
        } else {
            queuePoint(frame, queue, x, y, row);
            noteClass(x, y, tracedAtStep(step));
        }
    }
    traceQueued(frame, queue, y, row);
}
