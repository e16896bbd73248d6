// Built once per target: see render/simd/KernelBegin.h.
#include "render/refine/RowFill.h"

#include <cstddef>
#include <type_traits>

#include "render/refine/Interpolation.h"

#include "render/simd/KernelBegin.h"

namespace KESTONIA_KERNEL_NS {

namespace {

// A record in registers, `lanes` floats a part. Which of its floats are
// averaged, which are copied (the objects' pointers) and which are kept (the
// fourth colour components and any padding) follows from the record's layout,
// which depends on the size of a pointer (8 bytes here, 4 in WebAssembly).
constexpr int recordFloats = static_cast<int>(sizeof(SampleRecord) / sizeof(float));
constexpr int parts = recordFloats / lanes;
static_assert(offsetof(SampleRecord, color) == 0 && recordFloats <= 32);

// Bit i for each float i of the record that the bytes [offset, offset + size) cover.
constexpr std::uint32_t floatBits(std::size_t offset, std::size_t size) {
    std::uint32_t bits = 0;
    for (std::size_t i = offset / sizeof(float); i < (offset + size) / sizeof(float); ++i) {
        bits |= std::uint32_t{1} << i;
    }
    return bits;
}
constexpr std::size_t rgbBytes = 3 * sizeof(float);
// The colours' r, g and b and the coordinates, which are averaged.
constexpr std::uint32_t averagedFloats =
    floatBits(offsetof(SampleRecord, color), rgbBytes) |
    floatBits(offsetof(SampleRecord, u), sizeof(float)) |
    floatBits(offsetof(SampleRecord, v), sizeof(float)) |
    floatBits(offsetof(SampleRecord, secondaryColor), rgbBytes) |
    floatBits(offsetof(SampleRecord, secondaryU), sizeof(float)) |
    floatBits(offsetof(SampleRecord, secondaryV), sizeof(float));
// The objects' pointers, compared bit for bit and copied from the first record.
constexpr std::uint32_t objectFloats =
    floatBits(offsetof(SampleRecord, object), sizeof(SampleRecord::object)) |
    floatBits(offsetof(SampleRecord, secondaryObject), sizeof(SampleRecord::secondaryObject));
// Everything the fills write; the rest is left as it is.
constexpr std::uint32_t writtenFloats = averagedFloats | objectFloats;

// The bits of part k among those of the whole record.
constexpr unsigned partBits(std::uint32_t floats, int k) {
    return static_cast<unsigned>(floats >> (k * lanes)) & ((1u << lanes) - 1u);
}

struct Record {
    vfloat part[parts];
};

inline Record load(const SampleRecord& s) {
    Record r;
    for (int k = 0; k < parts; ++k) r.part[k] = vfloat::load(&s.color.r + k * lanes);
    return r;
}

// f(part) for each part, its number known when compiling.
template <int k = 0, class F>
inline void eachPart(F&& f) {
    if constexpr (k < parts) {
        f(std::integral_constant<int, k>{});
        eachPart<k + 1>(f);
    }
}

// colorDifference: (|dr| + |dg|) + |db|, from the colour's lanes.
inline float colorDifference(const Record& a, const Record& b) {
    const __m128 d =
        _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(lowFour(a.part[0]), lowFour(b.part[0])));
#ifdef __EMSCRIPTEN__
    // The lanes taken out one by one: the shuffles above, of which only a
    // lane is read, become byte shuffles the browser builds of several
    // instructions.
    const v128_t v = (v128_t)d;
    return (wasm_f32x4_extract_lane(v, 0) + wasm_f32x4_extract_lane(v, 1)) +
           wasm_f32x4_extract_lane(v, 2);
#else
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(d, _mm_shuffle_ps(d, d, 1)), _mm_movehl_ps(d, d)));
#endif
}

// Whether every part has its objects' pointers in the same lanes (as where
// a pointer takes two lanes), so that one mask tests them all.
constexpr bool objectsAlike() {
    for (int k = 1; k < parts; ++k) {
        if (partBits(objectFloats, k) != partBits(objectFloats, 0)) return false;
    }
    return true;
}

// Both objects' pointers the same in a and in each of the others, bit for bit.
template <class First, class... Others>
inline bool sameObjects(const Record& a, const First& first, const Others&... others) {
    if constexpr (objectsAlike()) {
        vmask equal = sameBits(a.part[0], first.part[0]);
        ((equal = equal & sameBits(a.part[0], others.part[0])), ...);
        for (int k = 1; k < parts; ++k) {
            equal = equal & sameBits(a.part[k], first.part[k]);
            ((equal = equal & sameBits(a.part[k], others.part[k])), ...);
        }
        constexpr unsigned objects = partBits(objectFloats, 0);
        return (equal.bits() & objects) == objects;
    } else {
        bool same = true;
        eachPart([&](auto k) {
            constexpr int K = decltype(k)::value;
            constexpr unsigned objects = partBits(objectFloats, K);
            if constexpr (objects != 0) {
                vmask equal = sameBits(a.part[K], first.part[K]);
                ((equal = equal & sameBits(a.part[K], others.part[K])), ...);
                same = same && (equal.bits() & objects) == objects;
            }
        });
        return same;
    }
}

#ifdef __EMSCRIPTEN__
// The lanes of `bits` into p, a pair of neighbouring lanes by one 64-bit
// store and a single lane by one of its own: WebAssembly stores single
// lanes, where reading the others back to blend them costs more.
template <unsigned bits>
inline void storeLanes(vfloat4 a, float* p) {
    const v128_t v = (v128_t)a.v;
    if constexpr ((bits & 3u) == 3u) {
        wasm_v128_store64_lane(p, v, 0);
    } else {
        if constexpr ((bits & 1u) != 0) wasm_v128_store32_lane(p, v, 0);
        if constexpr ((bits & 2u) != 0) wasm_v128_store32_lane(p + 1, v, 1);
    }
    if constexpr ((bits & 12u) == 12u) {
        wasm_v128_store64_lane(p + 2, v, 1);
    } else {
        if constexpr ((bits & 4u) != 0) wasm_v128_store32_lane(p + 2, v, 2);
        if constexpr ((bits & 8u) != 0) wasm_v128_store32_lane(p + 3, v, 3);
    }
}
#endif

// The filled record into `s`: sum(part) x factor in each part's averaged
// lanes (sum(part) +0 in the others), the first record's objects, and the
// kept floats left as they are.
template <class Sum>
inline void storeFilled(SampleRecord& s, const Record& first, float factor, Sum&& sum) {
    float* const p = &s.color.r;
    eachPart([&](auto k) {
        constexpr int K = decltype(k)::value;
        constexpr unsigned averaged = partBits(averagedFloats, K);
        constexpr unsigned written = partBits(writtenFloats, K);
        constexpr unsigned all = (1u << lanes) - 1u;
        vfloat filled = first.part[K];
        if constexpr (averaged != 0) {
            filled = productWhere<averaged>(sum(k), vfloat::broadcast(factor), first.part[K]);
        }
        if constexpr (written == all) {
            filled.store(p + K * lanes);
        } else if constexpr (written != 0) {
#ifdef __EMSCRIPTEN__
            storeLanes<written>(filled, p + K * lanes);
#else
            storeWhere<written>(filled, p + K * lanes);
#endif
        }
    });
}

// Each point by the records in registers, or by the scalar rules.
template <bool inRegisters>
std::uint64_t midpoints(const SampleRecord* a, const SampleRecord* b, SampleRecord* target,
                        std::size_t stride, std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        if constexpr (inRegisters) {
            const Record va = load(a[i]);
            const Record vb = load(b[i]);
            // Most points are filled.
            if (colorDifference(va, vb) < agreementThreshold && sameObjects(va, vb)) [[likely]] {
                // (a + b) x 0.5; the objects are a's.
                storeFilled(target[i], va, 0.5f, [&](auto part) {
                    constexpr int P = decltype(part)::value;
                    return sumWhere<partBits(averagedFloats, P)>(va.part[P], vb.part[P]);
                });
                continue;
            }
        } else if (agree(a[i], b[i])) [[likely]] {
            fillMidpoint(target[i], a[i], b[i]);
            continue;
        }
        traced |= std::uint64_t{1} << k;
    }
    return traced;
}

template <bool inRegisters>
std::uint64_t centres(const SampleRecord* left, const SampleRecord* right,
                      const SampleRecord* above, const SampleRecord* below, SampleRecord* target,
                      std::size_t stride, std::uint32_t count) {
    std::uint64_t traced = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t i = k * stride;
        if constexpr (inRegisters) {
            const Record l = load(left[i]);
            const Record r = load(right[i]);
            const Record u = load(above[i]);
            const Record d = load(below[i]);
            if (colorDifference(l, r) < agreementThreshold &&
                colorDifference(u, d) < agreementThreshold && sameObjects(l, r, u, d)) [[likely]] {
                // mean4: (((l + r) + u) + d) x 0.25; the objects are the left one's.
                storeFilled(target[i], l, 0.25f, [&](auto part) {
                    constexpr int P = decltype(part)::value;
                    constexpr unsigned averaged = partBits(averagedFloats, P);
                    return addWhere<averaged>(
                        addWhere<averaged>(sumWhere<averaged>(l.part[P], r.part[P]), u.part[P]),
                        d.part[P]);
                });
                continue;
            }
        } else if (centreAgrees(left[i], right[i], above[i], below[i])) [[likely]] {
            fillCentre(target[i], left[i], right[i], above[i], below[i]);
            continue;
        }
        traced |= std::uint64_t{1} << k;
    }
    return traced;
}

}  // namespace

// The 128-bit target keeps the scalar rules natively, which are faster than
// four registers a record there; WebAssembly takes the records in registers.
#if KESTONIA_KERNEL_LANES > 4 || defined(__EMSCRIPTEN__)
constexpr bool inRegisters = true;
#else
constexpr bool inRegisters = false;
#endif

std::uint64_t fillMidpoints(const SampleRecord* a, const SampleRecord* b, SampleRecord* target,
                            std::size_t stride, std::uint32_t count) {
    return midpoints<inRegisters>(a, b, target, stride, count);
}

std::uint64_t fillCentres(const SampleRecord* left, const SampleRecord* right,
                          const SampleRecord* above, const SampleRecord* below,
                          SampleRecord* target, std::size_t stride, std::uint32_t count) {
    return centres<inRegisters>(left, right, above, below, target, stride, count);
}

#if KESTONIA_KERNEL_LANES == 4
std::uint64_t fillMidpointsInRegisters(const SampleRecord* a, const SampleRecord* b,
                                       SampleRecord* target, std::size_t stride,
                                       std::uint32_t count) {
    return midpoints<true>(a, b, target, stride, count);
}

std::uint64_t fillCentresInRegisters(const SampleRecord* left, const SampleRecord* right,
                                     const SampleRecord* above, const SampleRecord* below,
                                     SampleRecord* target, std::size_t stride,
                                     std::uint32_t count) {
    return centres<true>(left, right, above, below, target, stride, count);
}
#endif

}  // namespace KESTONIA_KERNEL_NS

#include "render/simd/KernelEnd.h"
