// Built once per target: see render/simd/KernelBegin.h.
#include "render/refine/RowFill.h"

#include <cstddef>

#include "render/refine/Interpolation.h"

#include "render/simd/KernelBegin.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// The 128-bit target keeps the scalar rules: four registers a record are
// slower than them.
#if KESTONIA_KERNEL_LANES > 4
// The others take a record in registers of the same layout every eight
// floats: a colour in lanes 0 to 3, an object in 4 and 5, u and v in 6 and 7
// (the first eight the record's own, the second its secondary's).
constexpr int parts = static_cast<int>(sizeof(SampleRecord) / sizeof(float)) / lanes;
// (The wide targets exist only in 64-bit builds, whose pointers take two lanes.)
static_assert(offsetof(SampleRecord, u) == 6 * sizeof(float) &&
              offsetof(SampleRecord, secondaryColor) == 8 * sizeof(float));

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

// On the targets that take records in registers a part is a multiple of
// eight floats, so every part has the same lanes of each kind.
constexpr unsigned averaged = partBits(meanLanes, 0);
constexpr unsigned stored = partBits(~fourthLanes & 0xffu, 0);

// Stored but for the fourth colour components.
inline void store(SampleRecord& s, const Record& filled) {
    float* p = &s.color.r;
    for (int k = 0; k < parts; ++k) storeWhere<stored>(filled.part[k], p + k * lanes);
}

// The objects' pointers, two lanes each.
constexpr unsigned objectLanes = 0x30;

// colorDifference: (|dr| + |dg|) + |db|, from the colour's lanes.
inline float colorDifference(const Record& a, const Record& b) {
    const __m128 d =
        _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(lowFour(a.part[0]), lowFour(b.part[0])));
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(d, _mm_shuffle_ps(d, d, 1)), _mm_movehl_ps(d, d)));
}

// Both objects' pointers the same in a and in each of the others: a
// pointer's two halves equal each. (Every part has the objects in the same
// lanes.)
template <class... Others>
inline bool sameObjects(const Record& a, const Record& first, const Others&... others) {
    vmask equal = sameBits(a.part[0], first.part[0]);
    ((equal = equal & sameBits(a.part[0], others.part[0])), ...);
    for (int k = 1; k < parts; ++k) {
        equal = equal & sameBits(a.part[k], first.part[k]);
        ((equal = equal & sameBits(a.part[k], others.part[k])), ...);
    }
    constexpr unsigned objects = partBits(objectLanes, 0);
    return (equal.bits() & objects) == objects;
}
#endif

}  // namespace

std::uint64_t fillMidpoints(const SampleRecord* a, const SampleRecord* b, SampleRecord* target,
                            std::size_t stride, std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
#if KESTONIA_KERNEL_LANES > 4
        {
            const Record va = load(a[i]);
            const Record vb = load(b[i]);
            // Most points are filled.
            if (colorDifference(va, vb) < agreementThreshold && sameObjects(va, vb)) [[likely]] {
                // The objects are a's.
                Record filled;
                for (int p = 0; p < parts; ++p) {
                    filled.part[p] =
                        productWhere<averaged>(sumWhere<averaged>(va.part[p], vb.part[p]),
                                               vfloat::broadcast(0.5f), va.part[p]);
                }
                store(target[i], filled);
                continue;
            }
        }
#else
        if (agree(a[i], b[i])) [[likely]] {
            fillMidpoint(target[i], a[i], b[i]);
            continue;
        }
#endif
        traced |= std::uint64_t{1} << k;
    }
    return traced;
}

std::uint64_t fillCentres(const SampleRecord* left, const SampleRecord* right,
                          const SampleRecord* above, const SampleRecord* below,
                          SampleRecord* target, std::size_t stride, std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
#if KESTONIA_KERNEL_LANES > 4
        {
            const Record l = load(left[i]);
            const Record r = load(right[i]);
            const Record u = load(above[i]);
            const Record d = load(below[i]);
            if (colorDifference(l, r) < agreementThreshold &&
                colorDifference(u, d) < agreementThreshold && sameObjects(l, r, u, d)) [[likely]] {
                // mean4: (((l + r) + u) + d) x 0.25; the objects are the left one's.
                Record filled;
                for (int p = 0; p < parts; ++p) {
                    const vfloat sum = addWhere<averaged>(
                        addWhere<averaged>(sumWhere<averaged>(l.part[p], r.part[p]), u.part[p]),
                        d.part[p]);
                    filled.part[p] =
                        productWhere<averaged>(sum, vfloat::broadcast(0.25f), l.part[p]);
                }
                store(target[i], filled);
                continue;
            }
        }
#else
        if (centreAgrees(left[i], right[i], above[i], below[i])) [[likely]] {
            fillCentre(target[i], left[i], right[i], above[i], below[i]);
            continue;
        }
#endif
        traced |= std::uint64_t{1} << k;
    }
    return traced;
}

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
