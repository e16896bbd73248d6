#include "render/Interpolation.h"
#include "render/Renderer.h"

// The midpoints of cell edges at one refinement step, read only from the
// cell corners, which an earlier step finished.

// On corner row R, the point between each two corners.
void Renderer::horizontalMidpoints(FrameContext& frame, std::uint32_t R, std::uint32_t step,
                                   SampleRecord* row) {
    const std::uint32_t half = step / 2;
    // A local, because the compiler cannot tell that the stores leave it alone.
    const std::uint32_t end = gridWidth;
    PointQueue queue;
    for (std::uint32_t x = half; x < end; x += step) {
        const SampleRecord& left = row[x - half];
        const SampleRecord& right = row[x + half];
        if (agree(left, right)) {
            fillMidpoint(row[x], left, right);
            ++frame.counters->interpolatedPoints;
            noteClass(x, R, SampleClass::Interpolated);
        } else {
            queuePoint(frame, queue, x, R, row);
            noteClass(x, R, tracedAtStep(step));
        }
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
    const std::uint32_t end = gridWidth;
    PointQueue queue;
    for (std::uint32_t x = 0; x <= end; x += step) {
        if (agree(above[x], below[x])) {
            fillMidpoint(row[x], above[x], below[x]);
            ++frame.counters->interpolatedPoints;
            noteClass(x, R + half, SampleClass::Interpolated);
        } else {
            queuePoint(frame, queue, x, R + half, row);
            noteClass(x, R + half, tracedAtStep(step));
        }
    }
    traceQueued(frame, queue, R + half, row);
}
