#pragma once

#include <cstdint>

// The points of one row that a refinement step has decided to trace, gathered
// so that their camera rays are aimed together, several lanes at a time. A
// step decides every point from samples an earlier step finished, so
// gathering them changes no sample.
struct PointQueue {
    static constexpr std::uint32_t capacity = 16;
    std::uint32_t xs[capacity];
    std::uint32_t size = 0;
};
