#include "render/Renderer.h"

// Every fourth point of a grid row, including the column just past the
// picture when it falls on the grid: the refinement interpolates between these.
void Renderer::gridRow(FrameContext& frame, std::uint32_t y, SampleRecord* row) {
    PointQueue queue;
    for (std::uint32_t x = 0; x <= gridWidth; x += 4) {
        queuePoint(frame, queue, x, y, row);
        noteClass(x, y, SampleClass::Grid);
    }
    traceQueued(frame, queue, y, row);
}
