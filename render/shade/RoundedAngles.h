#pragma once

#include <cstddef>

#include "render/simd/KernelTargets.h"

// roundedAcos and roundedAtan2 (core/RoundedMaths.h) of whole arrays by the
// lanes of render/shade/LaneAngles.h, as the lane shader takes a textured
// ball's coordinates: out[i] for i < count, the same floats. Each returns
// how many of its lanes took the C library's value.
using ArcCosinesKernel = std::size_t (*)(const float* x, std::size_t count, float* out);
using ArcTangentsKernel = std::size_t (*)(const float* y, const float* x, std::size_t count,
                                          float* out);

KESTONIA_KERNEL_FOR_EACH_TARGET(std::size_t arcCosines(const float* x, std::size_t count,
                                                       float* out);
                                std::size_t arcTangents(const float* y, const float* x,
                                                        std::size_t count, float* out);)

inline ArcCosinesKernel arcCosinesKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, arcCosines);
}
inline ArcTangentsKernel arcTangentsKernel(SimdTarget target) {
    return KESTONIA_KERNEL(target, arcTangents);
}
