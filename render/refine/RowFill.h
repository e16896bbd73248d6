#pragma once

#include <cstddef>
#include <cstdint>

#include "render/sample/SampleRecord.h"
#include "render/simd/KernelTargets.h"

// The agreement tests and fills of one refinement step along a row: up to
// rowFillMaxPoints points, `stride` records apart, each filled from its
// neighbours where they agree (the rules of Interpolation.h), and bit k of the
// answer set for each point k that must be traced instead. Deciding a row's
// points before any is traced changes nothing: a step reads only samples that
// earlier steps finished. The wide targets take a whole record in one or two
// registers, each lane the scalar rule's IEEE operations in its order, so
// every target fills the same bits (WebAssembly's 128-bit one too, in four
// registers a record).
inline constexpr std::uint32_t rowFillMaxPoints = 64;

struct RowFill {
    // Point k between a[k * stride] and b[k * stride], into target[k * stride].
    std::uint64_t (*midpoints)(const SampleRecord* a, const SampleRecord* b, SampleRecord* target,
                               std::size_t stride, std::uint32_t count);
    // Point k from the four around it, into target[k * stride].
    std::uint64_t (*centres)(const SampleRecord* left, const SampleRecord* right,
                             const SampleRecord* above, const SampleRecord* below,
                             SampleRecord* target, std::size_t stride, std::uint32_t count);
};

KESTONIA_KERNEL_FOR_EACH_TARGET(
    std::uint64_t fillMidpoints(const SampleRecord* a, const SampleRecord* b, SampleRecord* target,
                                std::size_t stride, std::uint32_t count);
    std::uint64_t fillCentres(const SampleRecord* left, const SampleRecord* right,
                              const SampleRecord* above, const SampleRecord* below,
                              SampleRecord* target, std::size_t stride, std::uint32_t count);)

// The 128-bit target's fills with the records in four registers each, as
// WebAssembly takes them; natively the scalar rules are faster there.
namespace simd_sse2 {
std::uint64_t fillMidpointsInRegisters(const SampleRecord* a, const SampleRecord* b,
                                       SampleRecord* target, std::size_t stride,
                                       std::uint32_t count);
std::uint64_t fillCentresInRegisters(const SampleRecord* left, const SampleRecord* right,
                                     const SampleRecord* above, const SampleRecord* below,
                                     SampleRecord* target, std::size_t stride, std::uint32_t count);
}  // namespace simd_sse2

// The fills built for the target, which this processor must run.
inline RowFill rowFill(SimdTarget target) {
    return {KESTONIA_KERNEL(target, fillMidpoints), KESTONIA_KERNEL(target, fillCentres)};
}
