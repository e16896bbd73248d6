#pragma once

#include <cstdint>

// How the frame renderer obtained one point of its grid.
enum class SampleClass : std::uint8_t {
    None,          // not computed (outside what the frame needed)
    Grid,          // traced on the coarse grid of every fourth point
    FirstStep,     // traced at the first refinement step (between grid points)
    SecondStep,    // traced at the second refinement step (between neighbours)
    Interpolated,  // filled from agreeing neighbours, no ray of its own
    Traced,        // traced because every pixel was (trace-all)
};

inline constexpr int sampleClassCount = 6;
