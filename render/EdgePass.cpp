#include <algorithm>

#include "render/Renderer.h"

// The midpoints of cell edges at one refinement step, read only from the
// cell corners, which an earlier step finished.

// On corner row R, the point between each two corners.
void Renderer::horizontalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step,
                                   SampleRecord* row) {
    const std::uint32_t half = step / 2;
    // The points x = half, half + step, ... short of the grid's width.
    const std::uint32_t points = gridWidth > half ? (gridWidth - half + step - 1) / step : 0;
    PointQueue queue;
    for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
        const std::uint32_t count = std::min(points - first, rowFillMaxPoints);
        const std::uint32_t x = half + first * step;
        const std::uint64_t traced =
            fillRow.midpoints(row + x - half, row + x + half, row + x, step, count);
        takeDecided(frame, queue, x, step, count, traced, R, row);
    }
    traceQueued(frame, queue, R, row);
}

// Between corner rows R and R + step, the point between each corner and the
// one beneath it.
void Renderer::verticalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step,
                                 const SampleRecord* above, SampleRecord* row,
                                 const SampleRecord* below) {
    const std::uint32_t half = step / 2;
    if (R + half >= gridHeight) return;
    // The points x = 0, step, ... up to the grid's width.
    const std::uint32_t points = gridWidth / step + 1;
    PointQueue queue;
    for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
        const std::uint32_t count = std::min(points - first, rowFillMaxPoints);
        const std::uint32_t x = first * step;
        const std::uint64_t traced = fillRow.midpoints(above + x, below + x, row + x, step, count);
        takeDecided(frame, queue, x, step, count, traced, R + half, row);
    }
    traceQueued(frame, queue, R + half, row);
}
