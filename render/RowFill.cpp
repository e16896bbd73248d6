// Built once per target: see KernelBegin.h.
#include "render/RowFill.h"

#include "render/Interpolation.h"

#include "render/KernelBegin.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// A record in registers of the same layout every eight floats: a colour in
// lanes 0 to 3, an object in 4 and 5, u and v in 6 and 7 (the first eight
// the record's own, the second its secondary's).
constexpr int parts = static_cast<int>(sizeof(SampleRecord) / sizeof(float)) / lanes;
// The 128-bit target keeps the scalar rules: four registers a record were
// slower than them.
constexpr bool inRegisters = lanes > 4;

struct Record {
    vfloat part[parts];
};

inline Record load(const SampleRecord& s) {
    Record r;
    for (int k = 0; k < parts; ++k) r.part[k] = vfloat::load(&s.color.r + k * lanes);
    return r;
}

// The lanes of part k among the bits of an eight-float pattern.
constexpr unsigned partBits(unsigned pattern, int k) {
    unsigned bits = 0;
    for (int i = 0; i < lanes; ++i) bits |= ((pattern >> ((k * lanes + i) % 8)) & 1u) << i;
    return bits;
}

// The colours' r, g and b and the coordinates, which are averaged; the
// others are zeroed first, so that no pointer's bits go through the arithmetic.
constexpr unsigned meanLanes = 0xc7;
// The colours' fourth components, which the fills leave alone.
constexpr unsigned fourthLanes = 0x08;

// The averaged lanes from `mean`, the others (the objects) from `objects`;
// stored but for the fourth colour components.
inline void store(SampleRecord& s, const Record& mean, const Record& objects) {
    float* p = &s.color.r;
    for (int k = 0; k < parts; ++k) {
        const vfloat filled =
            select(vmask::fromBits(partBits(meanLanes, k)), mean.part[k], objects.part[k]);
        storeWhere(vmask::fromBits(partBits(~fourthLanes & 0xffu, k)), filled, p + k * lanes);
    }
}

inline vfloat averaged(vfloat v, int k) { return zeroUnless(vmask::fromBits(partBits(meanLanes, k)), v); }

}  // namespace

std::uint64_t fillMidpoints(const SampleRecord* a, const SampleRecord* b, SampleRecord* target,
                            std::size_t stride, std::uint32_t count) {
    const vfloat half = vfloat::broadcast(0.5f);
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        if (!agree(a[i], b[i])) {
            traced |= std::uint64_t{1} << k;
        } else if constexpr (inRegisters) {
            // The objects are a's.
            const Record va = load(a[i]);
            const Record vb = load(b[i]);
            Record mean;
            for (int p = 0; p < parts; ++p) {
                mean.part[p] = (averaged(va.part[p], p) + averaged(vb.part[p], p)) * half;
            }
            store(target[i], mean, va);
        } else {
            fillMidpoint(target[i], a[i], b[i]);
        }
    }
    return traced;
}

std::uint64_t fillCentres(const SampleRecord* left, const SampleRecord* right,
                          const SampleRecord* above, const SampleRecord* below,
                          SampleRecord* target, std::size_t stride, std::uint32_t count) {
    const vfloat quarter = vfloat::broadcast(0.25f);
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        if (!centreAgrees(left[i], right[i], above[i], below[i])) {
            traced |= std::uint64_t{1} << k;
        } else if constexpr (inRegisters) {
            // mean4: (((l + r) + u) + d) x 0.25; the objects are the left one's.
            const Record l = load(left[i]);
            const Record r = load(right[i]);
            const Record u = load(above[i]);
            const Record d = load(below[i]);
            Record mean;
            for (int p = 0; p < parts; ++p) {
                mean.part[p] = (((averaged(l.part[p], p) + averaged(r.part[p], p)) +
                                 averaged(u.part[p], p)) +
                                averaged(d.part[p], p)) *
                               quarter;
            }
            store(target[i], mean, l);
        } else {
            fillCentre(target[i], left[i], right[i], above[i], below[i]);
        }
    }
    return traced;
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/KernelEnd.h"
