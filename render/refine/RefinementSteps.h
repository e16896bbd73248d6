// render/refine: the coarse grid and the refinement steps, which fill each
// point from agreeing neighbours or leave it to the tracer.
#pragma once

#include <cstdint>

#include "render/refine/RowFill.h"
#include "render/sample/SampleClass.h"
#include "render/sample/SampleRecord.h"
#include "render/shade/PointTracer.h"

// One thread's refinement of a frame's grid, a row of samples at a time:
// every fourth point of the grid rows traced, then the edge midpoints and the
// cell centres at steps 4 and 2, each filled from the samples around it where
// they agree and otherwise left to the tracer.
class RefinementSteps {
public:
    // `classes`, when not null, notes how each grid point was obtained.
    RefinementSteps(PointTracer& tracer, RowFill fill, std::uint32_t gridWidth,
                    std::uint32_t gridHeight, SampleClass* classes)
        : tracer_(tracer),
          fill_(fill),
          gridWidth_(gridWidth),
          gridHeight_(gridHeight),
          classes_(classes) {}

    // Grid row y: traced every fourth point, its midpoints filled at both steps.
    void gridRowTask(std::uint32_t y, SampleRecord* row);
    // Rows y + 1 to y + 3 (`first`, `middle`, `third`) between two finished
    // grid rows, `top` (y) and `bottom` (y + 4).
    void bandTask(std::uint32_t y, const SampleRecord* top, SampleRecord* first,
                  SampleRecord* middle, SampleRecord* third, const SampleRecord* bottom);
    // Reference mode: the first `width` points of row y, every one traced.
    void traceRow(std::uint32_t y, std::uint32_t width, SampleRecord* row);

private:
    void gridRow(std::uint32_t y, SampleRecord* row);
    void horizontalMidpoints(std::uint32_t R, std::uint32_t step, SampleRecord* row);
    // Fills row R + step / 2 between rows R and R + step.
    void verticalMidpoints(std::uint32_t R, std::uint32_t step, const SampleRecord* above,
                           SampleRecord* row, const SampleRecord* below);
    void centres(std::uint32_t y, std::uint32_t step, const SampleRecord* above, SampleRecord* row,
                 const SampleRecord* below);
    // After a fill decided `count` points of row y from x on, `step` apart:
    // counts and notes them, and queues those it left to trace (bits of `traced`).
    void takeDecided(std::uint32_t x, std::uint32_t step, std::uint32_t count, std::uint64_t traced,
                     std::uint32_t y, SampleRecord* row);
    void noteClass(std::uint32_t x, std::uint32_t y, SampleClass kind) {
        if (classes_) classes_[std::size_t{y} * (gridWidth_ + 1) + x] = kind;
    }
    static SampleClass tracedAtStep(std::uint32_t step) {
        return step == 4 ? SampleClass::FirstStep : SampleClass::SecondStep;
    }

    PointTracer& tracer_;
    RowFill fill_;
    std::uint32_t gridWidth_;
    std::uint32_t gridHeight_;
    SampleClass* classes_;
};
