// The lanes' arc cosine and arc tangent (render/shade/LaneAngles.h, through
// the array kernels of RoundedAngles.h) against core/RoundedMaths.h's, at
// every width: the same bits over dense sweeps, the edges of each range
// reduction, signed zeros, and inputs whose library value lies on or next to
// a midpoint between two floats, which must take the library's.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/RoundedMaths.h"
#include "render/shade/RoundedAngles.h"
#include "tests/render/SimdTargets.h"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float tiny = std::numeric_limits<float>::denorm_min();
constexpr float smallest = std::numeric_limits<float>::min();

std::string hex(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    return text;
}

// f, its neighbours, and their negatives.
void addAround(std::vector<float>& to, float f, int steps = 2) {
    float up = f, down = f;
    for (int i = 0; i < steps; ++i) {
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -2.0f);
        to.insert(to.end(), {up, -up, down, -down});
    }
    to.insert(to.end(), {f, -f});
}

// Every width's answers against `expected`, bit for bit: run(target, out)
// fills out and answers how many lanes took the library's; named(i) names
// input i in a failure. The answer is the most lanes of any width.
template <class Run, class Named>
std::size_t expectEveryWidth(const std::vector<float>& expected, Run run, Named named) {
    std::size_t most = 0;
    for (SimdTarget target : supportedSimdTargets()) {
        std::vector<float> got(expected.size());
        most = std::max(most, run(target, got.data()));
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (std::bit_cast<std::uint32_t>(got[i]) == std::bit_cast<std::uint32_t>(expected[i]))
                continue;
            if (++wrong <= 5) {
                ADD_FAILURE() << simdTargetName(target) << ": " << named(i) << " gave "
                              << hex(got[i]) << ", the library " << hex(expected[i]);
            }
        }
        EXPECT_EQ(wrong, 0u) << simdTargetName(target) << " of " << expected.size();
    }
    return most;
}

// The lanes' arc cosines against roundedAcos at every width; how many lanes
// took the library's (the most of any width).
std::size_t expectArcCosines(const std::vector<float>& x) {
    std::vector<float> expected(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = roundedAcos(x[i]);
    return expectEveryWidth(
        expected,
        [&](SimdTarget target, float* out) {
            return arcCosinesKernel(target)(x.data(), x.size(), out);
        },
        [&](std::size_t i) { return "acos(" + hex(x[i]) + ")"; });
}

std::size_t expectArcTangents(const std::vector<float>& y, const std::vector<float>& x) {
    std::vector<float> expected(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = roundedAtan2(y[i], x[i]);
    return expectEveryWidth(
        expected,
        [&](SimdTarget target, float* out) {
            return arcTangentsKernel(target)(y.data(), x.data(), x.size(), out);
        },
        [&](std::size_t i) { return "atan2(" + hex(y[i]) + ", " + hex(x[i]) + ")"; });
}

TEST(LaneAnglesTest, ArcCosinesAreTheLibrarysOverTheWholeRange) {
    std::vector<float> x;
    // Every 255th float of [0, 1] (every last bit pattern in turn), both signs.
    for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 255) {
        const float f = std::bit_cast<float>(bits);
        x.insert(x.end(), {f, -f});
    }
    const std::size_t swept = x.size();
    // The ends, the branch at 1/2, zeros, the smallest and subnormal numbers.
    for (float f : {1.0f, 0.5f, 0.25f, 0.0f, smallest, tiny, 0.70710677f, 0.8660254f}) {
        addAround(x, f, 8);
    }
    x.push_back(nan);
    const std::size_t fromLibrary = expectArcCosines(x);
    // A lane takes the library's about once in a million (and NaN).
    EXPECT_LT(fromLibrary, swept / 100000 + 2);
}

TEST(LaneAnglesTest, ArcTangentsAreTheLibrarysAllRound) {
    std::vector<float> y, x;
    const auto add = [&](float a, float b) {
        y.push_back(a);
        x.push_back(b);
    };
    // Unit vectors on a fine grid of angles, and shorter ones (a ball's
    // normal leans out of the plane too).
    constexpr int steps = 1 << 19;
    for (int i = 0; i < steps; ++i) {
        const double angle = -M_PI + 2.0 * M_PI * (i + 0.5) / steps;
        const float s = static_cast<float>(std::sin(angle));
        const float c = static_cast<float>(std::cos(angle));
        add(s, c);
        add(s * 0.37f, c * 0.37f);
    }
    std::mt19937 random(37);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int i = 0; i < (1 << 19); ++i) add(component(random), component(random));
    const std::size_t swept = x.size();
    // Along the axes and the diagonals, either side; and either side of
    // tan(pi/8), where the octant's reduction changes.
    for (float b : {1.0f, 0.73f, 0.001f, 3.0e-20f}) {
        for (int k = 0; k <= 40; ++k) {
            const float off = std::ldexp(b, -k);
            for (float sy : {1.0f, -1.0f}) {
                for (float sx : {1.0f, -1.0f}) {
                    add(sy * off, sx * b);
                    add(sy * b, sx * off);
                }
            }
        }
        std::vector<float> near;
        addAround(near, b, 6);
        addAround(near, 0.41421356f * b, 6);
        for (float a : near) {
            for (float sx : {1.0f, -1.0f}) {
                add(a, sx * b);
                add(sx * b, a);
            }
        }
    }
    // Subnormal pairs, whose quotients fall on either side of tan(pi/8).
    for (int i = 1; i <= 12; ++i) {
        for (int j = 1; j <= 12; ++j)
            add(tiny * static_cast<float>(i), -tiny * static_cast<float>(j));
    }
    // Zeros of both signs against everything, subnormals and NaN.
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, tiny, -tiny, smallest, nan};
    for (float a : specials) {
        for (float b : specials) add(a, b);
    }
    const std::size_t fromLibrary = expectArcTangents(y, x);
    // The zeros, subnormals and NaN (about 230) and about one in a million
    // of the rest.
    EXPECT_LT(fromLibrary, 250 + swept / 100000);
}

TEST(LaneAnglesTest, ValuesAtAMidpointTakeTheLibrarys) {
    // Inputs whose library value lies within 2^-48 of a midpoint between
    // two floats, relatively (the first two exactly on one), found by a
    // search of every float of [-1, 1] and of 2^29 pairs: where the lane's
    // own value might round the other way, each must take the library's.
    const std::vector<float> cosines = {
        0x1.110b46p-26,  0x1.04c444p-12, -0x1.80d99ap-7,  -0x1.3abeeap-10, 0x1.145f36p-6,
        0x1.fa5036p-9,   -0x1.cd19a2p-3, -0x1.cdbddap-11, 0x1.d4921ep-11,  -0x1.dbfe6ep-3,
        -0x1.bbbd2ep-24, 0x1.110b44p-26, 0x1.110b48p-26,  0x1.83bfbp-8,    -0x1.ad7a4ap-5,
        0x1.6dd8eap-4,   -0x1.00c66p-1,  -0x1.eb9ddcp-3,  0x1.110b42p-26,  0x1.110b4ap-26,
        0x1.3c990cp-10,  0x1.04a444p-12, 0x1.04e444p-12,  0x1.16e4aap-3};
    EXPECT_EQ(expectArcCosines(cosines), cosines.size());
    const std::vector<float> y = {0x1.a7cfep-1,   0x1.bf82b8p-2, -0x1.3a47ccp-1, -0x1.896b54p-2,
                                  0x1.a8de4p-5,   0x1.56c9dp-1,  0x1.9abfp-5,    -0x1.c03d84p-1,
                                  -0x1.09cfe4p-2, 0x1.94ff7p-1,  -0x1.acdd3ep-1, 0x1.440828p-2,
                                  -0x1.f3ced4p-1, 0x1.97fe1p-3,  0x1.568dfp-2,   0x1.15f5ep-4};
    const std::vector<float> x = {-0x1.c47a9p-4, -0x1.c18f8p-2,  -0x1.3e8548p-2, -0x1.ec8798p-1,
                                  0x1.aa4068p-2, -0x1.460c54p-1, -0x1.629c4cp-1, 0x1.263ce4p-1,
                                  0x1.f4f578p-2, -0x1.192c9cp-1, 0x1.04864cp-1,  0x1.8bc668p-1,
                                  0x1.cba04p-5,  0x1.c67cfp-3,   -0x1.7365bp-1,  -0x1.76a214p-2};
    EXPECT_EQ(expectArcTangents(y, x), x.size());
}

}  // namespace
