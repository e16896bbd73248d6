#pragma once

// The arc cosine and the arc tangent of lanes, each lane exactly the float of
// core/RoundedMaths.h (the C library's double function rounded once to
// float), for the kernels of every width. Included by a kernel's source
// after KernelBegin.h, core/RoundedMaths.h before it.
//
// Why the floats are the library's: each lane works out r, the value in
// double, by a range reduction and a polynomial (their coefficients and the
// bound by tools/lane_angles_fit.py), within 6 u of the true value T
// relatively (u = 2^-53), every rounding of the reduction, of its constants
// and of the pi - ... steps counted. The library's own double L is taken to
// be within 4 ulp (8 u) of T, twice and more what glibc and musl (the
// browser's) claim for these. So L lies within 2^-49 |r| of r, well inside
// [r (1 - 2^-44), r (1 + 2^-44)]. Rounding to float is monotonic: where
// both ends of that interval round to the same float, L rounds to it too,
// and that float is the lane's answer. Where they do not (a midpoint
// between two floats lies in the interval: about one lane in a million),
// and where a lane's value is out of the reduction's reach (NaN, an
// argument of atan2 of zero, either sign, or both subnormal), the lane
// takes the library.

#include <bit>
#include <cstddef>
#include <limits>

#include "core/RoundedMaths.h"

namespace KESTONIA_KERNEL_NS {

namespace laneAngles {

// asin(s) = s + s z P(z), z = s^2 <= 1/4; atan(w) = w + w z Q(z),
// z = w^2 <= tan(pi/8)^2 (and a little more); highest power first.
inline constexpr double asinCorrection[] = {
    0.028169218060881414, -0.010749050339697808, 0.01603551434914882,  0.0078029494773533175,
    0.011875494382636922, 0.013929652902326633,  0.017355259955786323, 0.02237204763174451,
    0.03038194736709848,  0.044642857103423646,  0.07500000000020764,  0.1666666666666665};
inline constexpr double atanCorrection[] = {
    -0.019174543572021332, 0.03922974453661223, -0.05085383488842831, 0.058581362519061465,
    -0.06664509989818045,  0.07692183087342026, -0.0909090457366906,  0.11111111015146714,
    -0.1428571428466518,   0.19999999999995513, -0.3333333333333333};

inline constexpr double halfPi = 1.5707963267948966;
inline constexpr double quarterPi = 0.7853981633974483;
inline constexpr double margin = 0x1p-44;

// s + s z P(z), z = s^2, for P of coefficients c: Estrin's scheme, pairs
// of terms by z, pairs of those by z^2 and so on, a chain of a few steps
// rather than one of a step per coefficient (and no term passes through
// more roundings than Horner's would give it).
template <std::size_t count>
inline vdouble withCorrection(const double (&c)[count], vdouble s, vdouble z) {
    vdouble terms[count];
    for (std::size_t i = 0; i < count; ++i) terms[i] = vdouble::broadcast(c[count - 1 - i]);
    vdouble power = z;
    for (std::size_t left = count; left > 1; left = (left + 1) / 2) {
        for (std::size_t i = 0; i < left / 2; ++i) {
            terms[i] = terms[2 * i] + terms[2 * i + 1] * power;
        }
        if (left % 2 != 0) terms[left / 2] = terms[left - 1];
        power = power * power;
    }
    return s + s * (z * terms[0]);
}

// The lanes of r (both halves) rounded to float, with the bits of the lanes
// whose library value might round otherwise in `unsure` (NaN's too).
inline vfloat roundSurely(vdouble low, vdouble high, unsigned& unsure) {
    const vdouble below = vdouble::broadcast(1.0 - margin);
    const vdouble above = vdouble::broadcast(1.0 + margin);
    const vfloat down = roundToFloat(low * below, high * below);
    const vfloat up = roundToFloat(low * above, high * above);
    unsure = ~(down == up).bits() & ((1u << lanes) - 1);
    return up;
}

// |a| (+0 for either zero).
inline vfloat magnitude(vfloat a) { return max(a, vfloat::zero() - a); }

// Small whole numbers (and 0.5) that pick a branch are made in float, and
// the branches' values are blended in double by products with 0 and 1: every
// such product and sum is exact.
inline vdouble acosHalf(vdouble x, vdouble outer, vdouble half, vdouble multiple, vdouble factor) {
    const vdouble inner = vdouble::broadcast(1.0) - outer;
    // |x| <= 1/2: asin(x), z = x^2 (exact: x has 24 bits). |x| > 1/2:
    // asin(sqrt(z)) with z = (1 - |x|) / 2 (exact in float already).
    const vdouble z = outer * half + inner * (x * x);
    const vdouble s = outer * sqrt(z) + inner * x;
    const vdouble a = withCorrection(asinCorrection, s, z);
    // pi/2 - asin(x); 2 asin(s) for x > 0; pi - 2 asin(s) for x < 0.
    return vdouble::broadcast(halfPi) * multiple + factor * a;
}

// The lanes' atan2(y, x) of a = min(|y|, |x|), b = max(|y|, |x|): atan(a / b)
// or, for a > tan(pi/8) b, pi/4 + atan((a - b) / (a + b)) (a - b and a + b
// exact in double), then C + S atan(w) with C a multiple of pi/4 by quadrant
// and octant, S = +-1, and the sign of y.
inline vdouble atan2Half(vdouble a, vdouble b, vdouble eighth, vdouble multiple, vdouble sign,
                         vdouble ySign) {
    const vdouble w = (a - eighth * b) / (b + eighth * a);
    const vdouble r = withCorrection(atanCorrection, w, w * w);
    return ySign * (vdouble::broadcast(quarterPi) * multiple + sign * r);
}

}  // namespace laneAngles

// roundedAcos(x) in every lane of `wanted` (a bit per lane), x in [-1, 1] or
// NaN; the other lanes hold anything. The lanes that took the library's
// value are added to `fromLibrary`.
inline vfloat laneAcos(vfloat x, unsigned wanted, unsigned& fromLibrary) {
    using namespace laneAngles;
    const vfloat zero = vfloat::zero(), one = vfloat::broadcast(1.0f);
    const vfloat two = vfloat::broadcast(2.0f), minusTwo = vfloat::broadcast(-2.0f);
    const vfloat a = magnitude(x);
    const vmask outer = vfloat::broadcast(0.5f) < a;
    const vmask negative = x < zero;
    const vfloat k = select(outer, one, zero);
    const vfloat half = vfloat::broadcast(0.5f) * (one - a);
    const vfloat multiple = select(outer, select(negative, two, zero), one);
    const vfloat factor = select(outer, select(negative, minusTwo, two), zero - one);
    const vdouble low =
        acosHalf(lowHalf(x), lowHalf(k), lowHalf(half), lowHalf(multiple), lowHalf(factor));
    const vdouble high =
        acosHalf(highHalf(x), highHalf(k), highHalf(half), highHalf(multiple), highHalf(factor));
    unsigned unsure;
    const vfloat r = roundSurely(low, high, unsure);
    unsure = (unsure | ~(x == x).bits()) & wanted;
    if (unsure == 0) return r;
    alignas(64) float in[lanes], out[lanes];
    x.store(in);
    r.store(out);
    for (unsigned bits = unsure; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        out[i] = roundedAcos(in[i]);
    }
    fromLibrary |= unsure;
    return vfloat::load(out);
}

// roundedAtan2(y, x) in every lane of `wanted`, as laneAcos.
inline vfloat laneAtan2(vfloat y, vfloat x, unsigned wanted, unsigned& fromLibrary) {
    using namespace laneAngles;
    const vfloat zero = vfloat::zero(), one = vfloat::broadcast(1.0f);
    const vfloat ay = magnitude(y), ax = magnitude(x);
    const vfloat a = min(ay, ax), b = max(ay, ax);
    const vmask steep = ax < ay;
    const vmask left = x < zero;
    const vmask far = vfloat::broadcast(0.41421356f) * b < a;
    const vfloat k = select(far, one, zero);
    // C / (pi/4) and S: k + atan(w) to the right of the diagonals, (2 - k)
    // - atan(w) above and below them, (4 - k) - atan(w) to the left, and
    // (2 + k) + atan(w) above and below on the left.
    const vfloat two = vfloat::broadcast(2.0f), four = vfloat::broadcast(4.0f);
    const vfloat multiple =
        select(steep, select(left, two + k, two - k), select(left, four - k, k));
    const vfloat minusOne = zero - one;
    const vfloat sign = select(steep, select(left, one, minusOne), select(left, minusOne, one));
    const vfloat ySign = select(y < zero, minusOne, one);
    const vdouble low = atan2Half(lowHalf(a), lowHalf(b), lowHalf(k), lowHalf(multiple),
                                  lowHalf(sign), lowHalf(ySign));
    const vdouble high = atan2Half(highHalf(a), highHalf(b), highHalf(k), highHalf(multiple),
                                   highHalf(sign), highHalf(ySign));
    unsigned unsure;
    const vfloat r = roundSurely(low, high, unsure);
    // Zeros (whose signs pick the answer) and NaN fail these, and so do
    // lanes whose larger argument is subnormal, where tan(pi/8) b rounds too
    // coarsely to pick the octant's reduction.
    const vmask normal = vfloat::broadcast(std::numeric_limits<float>::min()) <= b;
    const unsigned reached = ((zero < ay) & (zero < ax) & normal).bits();
    unsure = (unsure | ~reached) & wanted;
    if (unsure == 0) return r;
    alignas(64) float yIn[lanes], xIn[lanes], out[lanes];
    y.store(yIn);
    x.store(xIn);
    r.store(out);
    for (unsigned bits = unsure; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        out[i] = roundedAtan2(yIn[i], xIn[i]);
    }
    fromLibrary |= unsure;
    return vfloat::load(out);
}

}  // namespace KESTONIA_KERNEL_NS
