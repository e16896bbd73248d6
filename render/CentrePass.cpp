#include <algorithm>

#include "render/Renderer.h"

// The cell centres of row y at one refinement step, from the four edge
// midpoints around each, which the edge step finished.
void Renderer::centres(FrameContext& frame, std::uint32_t y, std::uint32_t step,
                       const SampleRecord* above, SampleRecord* row, const SampleRecord* below) {
    const std::uint32_t half = step / 2;
    if (y + half > gridHeight) return;
    // The points x = half, half + step, ... whose right neighbour is in the grid.
    const std::uint32_t points = gridWidth >= step ? (gridWidth - step) / step + 1 : 0;
    PointQueue queue;
    for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
        const std::uint32_t count = std::min(points - first, rowFillMaxPoints);
        const std::uint32_t x = half + first * step;
        const std::uint64_t traced = fillRow.centres(row + x - half, row + x + half, above + x,
                                                     below + x, row + x, step, count);
        takeDecided(frame, queue, x, step, count, traced, y, row);
    }
    traceQueued(frame, queue, y, row);
}
