// Built once per target: see render/simd/KernelBegin.h.
#include "render/shade/RoundedAngles.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

#include "core/RoundedMaths.h"

#include "render/simd/KernelBegin.h"

#include "render/shade/LaneAngles.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// f over the whole lanes of the arrays, then over the rest copied into
// lanes of their own (the unused ones 0.5, which every form reaches).
template <class Lanes>
std::size_t overLanes(std::size_t count, float* out, Lanes f) {
    constexpr unsigned all = (1u << lanes) - 1;
    unsigned taken = 0;
    std::size_t library = 0;
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        taken = 0;
        f(i, all, taken).storeu(out + i);
        library += static_cast<std::size_t>(std::popcount(taken));
    }
    if (i < count) {
        alignas(64) float rest[lanes];
        taken = 0;
        f(i, (1u << (count - i)) - 1, taken).store(rest);
        std::copy(rest, rest + (count - i), out + i);
        library += static_cast<std::size_t>(std::popcount(taken));
    }
    return library;
}

// The lanes of p from `first`, those past `count` 0.5.
vfloat lanesFrom(const float* p, std::size_t first, std::size_t count) {
    if (first + lanes <= count) return vfloat::loadu(p + first);
    alignas(64) float padded[lanes];
    std::fill(padded, padded + lanes, 0.5f);
    std::copy(p + first, p + count, padded);
    return vfloat::load(padded);
}

}  // namespace

std::size_t arcCosines(const float* x, std::size_t count, float* out) {
    return overLanes(count, out, [&](std::size_t i, unsigned wanted, unsigned& taken) {
        return laneAcos(lanesFrom(x, i, count), wanted, taken);
    });
}

std::size_t arcTangents(const float* y, const float* x, std::size_t count, float* out) {
    return overLanes(count, out, [&](std::size_t i, unsigned wanted, unsigned& taken) {
        return laneAtan2(lanesFrom(y, i, count), lanesFrom(x, i, count), wanted, taken);
    });
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
