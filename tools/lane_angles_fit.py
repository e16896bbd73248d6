#!/usr/bin/env python3
"""The polynomials of render/shade/LaneAngles.h and the error bound that
decides where a lane takes the C library's arc cosine or arc tangent instead.

    python3 tools/lane_angles_fit.py     (needs only mpmath: Debian's python3-mpmath)

prints the coefficients (Chebyshev interpolation of the corrections, rounded
to double) and, for every branch of the two reductions, a bound on the lane
result's error relative to the true value, in units of u = 2^-53 (half an ulp
of double). The bounds are first order in u with every factor rounded up; the
polynomials' own error is the largest of a dense sample in 50-digit
arithmetic, taken twice.
"""

import mpmath as mp

mp.mp.dps = 50
u = mp.mpf(2) ** -53


def asin_correction(z):
    # (asin(s) / s - 1) / z with s = sqrt(z): asin(s) = s + s z P(z).
    if z == 0:
        return mp.mpf(1) / 6
    s = mp.sqrt(z)
    return (mp.asin(s) / s - 1) / z


def atan_correction(z):
    # (atan(w) / w - 1) / z with w = sqrt(z): atan(w) = w + w z Q(z).
    if z == 0:
        return -mp.mpf(1) / 3
    s = mp.sqrt(z)
    return (mp.atan(s) / s - 1) / z


def fit(g, top, count):
    coefficients = mp.chebyfit(g, [0, top], count)
    return [float(c) for c in coefficients]  # highest power first


def horner(c, z):
    p = mp.mpf(0)
    for x in c:
        p = p * z + x
    return p


def study(name, g, f, top, count, samples=20000):
    """The coefficients, and over z in [0, top] the worst of: the correction's
    approximation error and its evaluation's rounding bound, both relative
    to f."""
    c = fit(g, top, count)
    n = len(c) - 1
    # At most 2n roundings on any term's way, by Horner's scheme or by
    # Estrin's (which the lanes use: fewer).
    gamma = 2 * n * u * 1.01
    worst_fit = worst_eval = worst_share = mp.mpf(0)
    for i in range(1, samples + 1):
        z = top * i / samples
        s = mp.sqrt(z)
        fz = f(s)
        # What the correction s z P(z) contributes, relative to f(s).
        worst_fit = max(worst_fit, abs(s * z * (horner(c, z) - g(z))) / abs(fz))
        absolute = horner([abs(x) for x in c], z)
        worst_eval = max(worst_eval, s * z * gamma * absolute / abs(fz))
        worst_share = max(worst_share, abs(s * z * g(z)) / abs(fz))
    return c, 2 * worst_fit, worst_eval, worst_share


def main():
    asin_c, asin_fit, asin_eval, asin_share = study(
        "asin", asin_correction, mp.asin, mp.mpf("0.25"), 12)
    # A little past tan(pi/8)^2 = 0.171573: the branch is chosen in float.
    atan_c, atan_fit, atan_eval, atan_share = study(
        "atan", atan_correction, mp.atan, mp.mpf("0.1716"), 11)

    def show(name, c):
        print(f"// {name}, highest power first")
        print("{" + ", ".join(repr(x) for x in c) + "}")

    show("asin P", asin_c)
    show("atan Q", atan_c)
    print()

    def in_u(x):
        return float(x / u)

    print(f"asin: fit {in_u(asin_fit):.3g} u, evaluation {in_u(asin_eval):.3g} u,"
          f" correction at most {float(asin_share):.4f} of the value")
    print(f"atan: fit {in_u(atan_fit):.3g} u, evaluation {in_u(atan_eval):.3g} u,"
          f" correction at most {float(atan_share):.4f} of the value")

    # A = s + s (z P): the products z P and s (z P) and the sum each round
    # (relative u), the first two only in the correction's share.
    def core(fit_error, eval_error, share, argument):
        # argument: relative error of s (or w) as the lanes have it, which
        # moves f(s) by at most 1.2 times that relatively (s f'(s) / f(s) <= 1.11).
        return fit_error + eval_error + share * 2 * u + u + 1.2 * argument

    # The constants as doubles, their error exactly.
    def const_error(value):
        return abs(mp.mpf(float(value)) - value)

    half_pi = mp.pi / 2
    # Arc cosine, |x| <= 1/2: s = x, z = x^2 exact; r = pi/2 - A, r >= pi/3.
    a_mid = core(asin_fit, asin_eval, asin_share, 0)
    acos_mid = (const_error(half_pi) + a_mid * mp.pi / 6) / (mp.pi / 3) + u
    # |x| > 1/2: z = (1 - |x|) / 2 exact, s = sqrt(z) rounds once; r = 2 A
    # for x > 0, r = pi - 2 A (2 A <= pi / 3, r >= 2 pi / 3) for x < 0.
    a_out = core(asin_fit, asin_eval, asin_share, u)
    acos_pos = a_out
    acos_neg = (const_error(mp.pi) + a_out * mp.pi / 3) / (2 * mp.pi / 3) + u
    print(f"acos: |x| <= 1/2 {in_u(acos_mid):.3g} u, x > 1/2 {in_u(acos_pos):.3g} u,"
          f" x < -1/2 {in_u(acos_neg):.3g} u")

    # Arc tangent of w = num / den (num, den exact, the quotient rounds
    # once): R = atan(w), |R| <= pi / 8. Then r = C + S R with C = m pi/4,
    # the product m (pi/4) rounding for m = 3, the sum rounding once.
    r_err = core(atan_fit, atan_eval, atan_share, u) + atan_share * 2 * u  # z = w w rounds
    quarter = mp.pi / 4
    worst = {0: r_err}
    lowest = {1: mp.pi / 8, 2: 3 * mp.pi / 8, 3: 5 * mp.pi / 8, 4: 7 * mp.pi / 8}
    for m, low in lowest.items():
        c = mp.mpf(float(quarter)) * m
        c_err = abs(c - m * quarter) + (u * c if m == 3 else 0)
        worst[m] = (c_err + r_err * mp.pi / 8) / low + u
    print("atan2: " + ", ".join(f"m = {m} {in_u(e):.3g} u" for m, e in worst.items()))

    lane = max([acos_mid, acos_pos, acos_neg] + list(worst.values()))
    library = 4 * 2 * u  # 4 ulp of double, twice what the C libraries document
    margin = mp.mpf(2) ** -44
    # The lane value r and the library's both lie within (lane + library)
    # |T| of the true T, so within (lane + library) / (1 - lane) |r| of each
    # other; the interval r (1 -+ margin), as computed and rounded, holds
    # that much and more.
    needed = (lane + library) / (1 - lane) + 2 * u
    print(f"lane bound {in_u(lane):.3g} u, library {in_u(library):.3g} u:"
          f" needed {float(mp.log(needed, 2)):.2f}, margin {float(mp.log(margin, 2)):.0f}"
          f" (log2, relative)")
    assert needed < margin


main()
