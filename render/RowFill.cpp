/*
 * Chooses the fill pair for an instruction set and holds the base pair, scalar loops that fill
 * agreeing points and report the others as bits.
 */
#include "render/RowFill.h"

#include "render/Interpolation.h"

RowFill rowFill(SimdTarget target) {
#if defined(__x86_64__)
    if (target == SimdTarget::Avx512) return {fillMidpointsAvx512, fillCentresAvx512};
    if (target == SimdTarget::Avx2) return {fillMidpointsAvx2, fillCentresAvx2};
#else
    (void)target;
#endif
    // Also the answer for every target on builds other than x86-64.
    return {fillMidpointsSse2, fillCentresSse2};
}

std::uint64_t fillMidpointsSse2(const SampleRecord* a, const SampleRecord* b,
                                SampleRecord* target, std::size_t stride, std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        if (agree(a[i], b[i])) {
            fillMidpoint(target[i], a[i], b[i]);
        } else {
            // The one is 64 bits wide because k can reach 63, too far for an int.
            traced |= std::uint64_t{1} << k;
        }
    }
    return traced;
}

std::uint64_t fillCentresSse2(const SampleRecord* left, const SampleRecord* right,
                              const SampleRecord* above, const SampleRecord* below,
                              SampleRecord* target, std::size_t stride, std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        if (centreAgrees(left[i], right[i], above[i], below[i])) {
            fillCentre(target[i], left[i], right[i], above[i], below[i]);
        } else {
            // The target record stays untouched here; if points 0 and 2 of three disagree, the
            // answer is 1 + 4 = 5.
            traced |= std::uint64_t{1} << k;
        }
    }
    return traced;
}
