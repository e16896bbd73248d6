#include "render/refine/RefinementSteps.h"

#include <algorithm>
#include <bit>

void RefinementSteps::gridRowTask(std::uint32_t y, SampleRecord* row) {
    gridRow(y, row);
    horizontalMidpoints(y, 4, row);
    horizontalMidpoints(y, 2, row);
}

// In the order of the refinement steps: first everything at step 4, then at
// step 2, each edge midpoint before the centres that read it.
void RefinementSteps::bandTask(std::uint32_t y, const SampleRecord* top, SampleRecord* first,
                               SampleRecord* middle, SampleRecord* third,
                               const SampleRecord* bottom) {
    verticalMidpoints(y, 4, top, middle, bottom);
    centres(y + 2, 4, top, middle, bottom);
    horizontalMidpoints(y + 2, 2, middle);
    verticalMidpoints(y, 2, top, first, middle);
    verticalMidpoints(y + 2, 2, middle, third, bottom);
    centres(y + 1, 2, top, first, middle);
    centres(y + 3, 2, middle, third, bottom);
}

void RefinementSteps::traceRow(std::uint32_t y, std::uint32_t width, SampleRecord* row) {
    for (std::uint32_t x = 0; x < width; x += 64)
        tracer_.addRun(x, 1, std::min(width - x, 64u), y, row);
    if (classes_) {
        for (std::uint32_t x = 0; x < width; ++x) noteClass(x, y, SampleClass::Traced);
    }
    tracer_.traceQueued(y, row);
}

// Every fourth point of a grid row, including the column just past the
// picture when it falls on the grid: the refinement interpolates between these.
void RefinementSteps::gridRow(std::uint32_t y, SampleRecord* row) {
    const std::uint32_t points = gridWidth_ / 4 + 1;
    for (std::uint32_t first = 0; first < points; first += 64)
        tracer_.addRun(first * 4, 4, std::min(points - first, 64u), y, row);
    if (classes_) {
        for (std::uint32_t x = 0; x <= gridWidth_; x += 4) noteClass(x, y, SampleClass::Grid);
    }
    tracer_.traceQueued(y, row);
}

// The midpoints of cell edges at one refinement step, read only from the
// cell corners, which an earlier step finished.

// On corner row R, the point between each two corners.
void RefinementSteps::horizontalMidpoints(std::uint32_t R, std::uint32_t step, SampleRecord* row) {
    const std::uint32_t half = step / 2;
    // The points x = half, half + step, ... short of the grid's width.
    const std::uint32_t points = gridWidth_ > half ? (gridWidth_ - half + step - 1) / step : 0;
    for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
        const std::uint32_t count = std::min(points - first, rowFillMaxPoints);
        const std::uint32_t x = half + first * step;
        const std::uint64_t traced =
            fill_.midpoints(row + x - half, row + x + half, row + x, step, count);
        takeDecided(x, step, count, traced, R, row);
    }
    tracer_.traceQueued(R, row);
}

// Between corner rows R and R + step, the point between each corner and the
// one beneath it.
void RefinementSteps::verticalMidpoints(std::uint32_t R, std::uint32_t step,
                                        const SampleRecord* above, SampleRecord* row,
                                        const SampleRecord* below) {
    const std::uint32_t half = step / 2;
    if (R + half >= gridHeight_) return;
    // The points x = 0, step, ... up to the grid's width.
    const std::uint32_t points = gridWidth_ / step + 1;
    for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
        const std::uint32_t count = std::min(points - first, rowFillMaxPoints);
        const std::uint32_t x = first * step;
        const std::uint64_t traced = fill_.midpoints(above + x, below + x, row + x, step, count);
        takeDecided(x, step, count, traced, R + half, row);
    }
    tracer_.traceQueued(R + half, row);
}

// The cell centres of row y at one refinement step, from the four edge
// midpoints around each, which the edge step finished.
void RefinementSteps::centres(std::uint32_t y, std::uint32_t step, const SampleRecord* above,
                              SampleRecord* row, const SampleRecord* below) {
    const std::uint32_t half = step / 2;
    if (y + half > gridHeight_) return;
    // The points x = half, half + step, ... whose right neighbour is in the grid.
    const std::uint32_t points = gridWidth_ >= step ? (gridWidth_ - step) / step + 1 : 0;
    for (std::uint32_t first = 0; first < points; first += rowFillMaxPoints) {
        const std::uint32_t count = std::min(points - first, rowFillMaxPoints);
        const std::uint32_t x = half + first * step;
        const std::uint64_t traced = fill_.centres(row + x - half, row + x + half, above + x,
                                                   below + x, row + x, step, count);
        takeDecided(x, step, count, traced, y, row);
    }
    tracer_.traceQueued(y, row);
}

void RefinementSteps::takeDecided(std::uint32_t x, std::uint32_t step, std::uint32_t count,
                                  std::uint64_t traced, std::uint32_t y, SampleRecord* row) {
    if (classes_) {
        for (std::uint32_t k = 0; k < count; ++k) {
            noteClass(x + k * step, y,
                      (traced >> k & 1) != 0 ? tracedAtStep(step) : SampleClass::Interpolated);
        }
    }
    // Counted as they are queued: std::popcount is a library call on the base target.
    const std::uint32_t queued = tracer_.addEach(x, step, traced, y, row);
    tracer_.counters().interpolatedPoints += count - queued;
}
