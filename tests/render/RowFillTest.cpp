#include "render/refine/RowFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/refine/Interpolation.h"
#include "tests/render/SimdTargets.h"

namespace {

// Every target's fills, and the 128-bit target's with the records in
// registers, as the browser's build takes them.
struct NamedFill {
    std::string name;
    RowFill fill;
};
std::vector<NamedFill> everyFill() {
    std::vector<NamedFill> fills;
    for (SimdTarget target : supportedSimdTargets()) {
        fills.push_back({std::string(simdTargetName(target)), rowFill(target)});
    }
    fills.push_back({"sse2 in registers",
                     {&simd_sse2::fillMidpointsInRegisters, &simd_sse2::fillCentresInRegisters}});
    return fills;
}

// Objects are only compared, never followed: any bits will do, and two that
// differ only in their high half must still count as different.
const SceneObject* fakeObject(std::uint64_t bits) {
    return reinterpret_cast<const SceneObject*>(static_cast<std::uintptr_t>(bits));
}

const SceneObject* const objects[] = {nullptr, fakeObject(0x5555'0000'1000),
                                      fakeObject(0x5556'0000'1000), fakeObject(0x5555'0000'1040)};

const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity(),
                     -0.0f,
                     std::numeric_limits<float>::denorm_min(),
                     0.099999994f,
                     0.1f,
                     1e30f,
                     -7.25f};

// Neighbours that mostly agree, so that both ways are taken often: colours a
// little apart (some just across the threshold), mostly the same objects,
// now and then a value out of every range, and fourth colour components
// that a fill must not take.
struct Records {
    explicit Records(std::uint32_t seed) : random(seed) {}

    SampleRecord near(const SampleRecord& base) {
        SampleRecord s = base;
        s.color.r += spread(random);
        s.color.g += spread(random);
        s.color.b += spread(random);
        s.color.a = unit(random);
        s.u += unit(random);
        s.v -= unit(random);
        s.secondaryColor.r += unit(random);
        s.secondaryColor.a = -unit(random);
        s.secondaryU *= unit(random);
        s.secondaryV += 3.0f;
        if (rarely(random) == 0) s.object = objects[pick(random)];
        if (rarely(random) == 0) s.secondaryObject = objects[pick(random)];
        if (rarely(random) < 3) {
            // Any float of the record, not the objects' bytes.
            static constexpr int floats[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 14, 15};
            const int lane = floats[std::uniform_int_distribution<int>(0, 11)(random)];
            const float value = odd[std::uniform_int_distribution<int>(0, 7)(random)];
            std::memcpy(reinterpret_cast<unsigned char*>(&s) + 4 * lane, &value, sizeof value);
        }
        return s;
    }

    SampleRecord base() {
        SampleRecord s;
        s.color = {unit(random), unit(random) * 2, unit(random), 0.5f};
        s.object = objects[1 + pick(random) % 3];
        s.u = unit(random) * 300;
        s.v = -unit(random) * 40;
        s.secondaryColor = {unit(random), unit(random), unit(random), 2.0f};
        s.secondaryObject = objects[pick(random)];
        s.secondaryU = unit(random);
        s.secondaryV = unit(random) * 9;
        return s;
    }

    std::mt19937 random;
    std::uniform_real_distribution<float> unit{0.0f, 1.0f};
    std::uniform_real_distribution<float> spread{-0.03f, 0.03f};
    std::uniform_int_distribution<int> pick{0, 3};
    std::uniform_int_distribution<int> rarely{0, 15};
};

bool sameBytes(const std::vector<SampleRecord>& a, const std::vector<SampleRecord>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(SampleRecord)) == 0;
}

// Every target's fills, for every count up to a whole call and several
// strides, against the scalar rules applied point by point: the same points
// left to trace, the same bits in every filled record, and the others and
// the fourth colour components untouched.
TEST(RowFill, EveryTargetFillsAsTheScalarRules) {
    for (const auto& [name, fill] : everyFill()) {
        Records records(11);
        for (std::size_t stride : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
            for (std::uint32_t count : {0u, 1u, 5u, 63u, rowFillMaxPoints}) {
                const std::size_t size = count * stride + 1;
                std::vector<SampleRecord> a(size), b(size), l(size), r(size), u(size), d(size);
                std::vector<SampleRecord> target0(size);
                for (std::size_t i = 0; i < size; ++i) {
                    const SampleRecord base = records.base();
                    a[i] = records.near(base);
                    b[i] = records.near(base);
                    l[i] = records.near(base);
                    r[i] = records.near(base);
                    u[i] = records.near(base);
                    d[i] = records.near(base);
                    target0[i] = records.near(records.base());
                }
                std::vector<SampleRecord> expected = target0;
                std::vector<SampleRecord> expectedCentres = target0;
                std::uint64_t expectedTraced = 0;
                std::uint64_t expectedCentresTraced = 0;
                for (std::uint32_t k = 0; k < count; ++k) {
                    const std::size_t i = k * stride;
                    if (agree(a[i], b[i])) {
                        fillMidpoint(expected[i], a[i], b[i]);
                    } else {
                        expectedTraced |= std::uint64_t{1} << k;
                    }
                    if (centreAgrees(l[i], r[i], u[i], d[i])) {
                        fillCentre(expectedCentres[i], l[i], r[i], u[i], d[i]);
                    } else {
                        expectedCentresTraced |= std::uint64_t{1} << k;
                    }
                }
                std::vector<SampleRecord> filled = target0;
                EXPECT_EQ(fill.midpoints(a.data(), b.data(), filled.data(), stride, count),
                          expectedTraced)
                    << name << ", stride " << stride << ", " << count;
                EXPECT_TRUE(sameBytes(filled, expected))
                    << name << ", stride " << stride << ", " << count;
                std::vector<SampleRecord> centres = target0;
                EXPECT_EQ(fill.centres(l.data(), r.data(), u.data(), d.data(), centres.data(),
                                       stride, count),
                          expectedCentresTraced)
                    << name << ", stride " << stride << ", " << count;
                EXPECT_TRUE(sameBytes(centres, expectedCentres))
                    << name << ", stride " << stride << ", " << count;
                // Both ways were taken, or the comparison shows little.
                if (count == rowFillMaxPoints) {
                    EXPECT_NE(expectedTraced, 0u);
                    EXPECT_NE(~expectedTraced, 0u);
                    EXPECT_NE(expectedCentresTraced, 0u);
                    EXPECT_NE(~expectedCentresTraced, 0u);
                }
            }
        }
    }
}

// The cases that decide agreement, each alone: the summed difference just
// under the threshold and at it, a colour that is not a number, either
// object different (also only in its pointer's high half), and -0 against 0.
TEST(RowFill, EveryTargetDecidesTheEdgeCasesAsTheScalarRules) {
    SampleRecord base;
    base.color = {0.25f, 0.5f, 0.75f, 0.0f};
    base.object = objects[1];
    base.secondaryObject = objects[3];
    struct Case {
        const char* what;
        void (*change)(SampleRecord&);
        bool agrees;
    };
    const Case cases[] = {
        {"the same", [](SampleRecord&) {}, true},
        {"just under the threshold", [](SampleRecord& s) { s.color.r += 0.09999f; }, true},
        {"at the threshold", [](SampleRecord& s) { s.color.b += 0.1f; }, false},
        {"spread over three channels",
         [](SampleRecord& s) {
             s.color.r += 0.04f;
             s.color.g -= 0.04f;
             s.color.b += 0.04f;
         },
         false},
        {"not a number",
         [](SampleRecord& s) { s.color.g = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"another object", [](SampleRecord& s) { s.object = objects[3]; }, false},
        {"another object in the high half", [](SampleRecord& s) { s.object = objects[2]; }, false},
        {"another secondary object", [](SampleRecord& s) { s.secondaryObject = nullptr; }, false},
        {"only the fourth components and coordinates",
         [](SampleRecord& s) {
             s.color.a = 9.0f;
             s.u = std::numeric_limits<float>::infinity();
             s.secondaryColor.r = 40.0f;
         },
         true},
    };
    SampleRecord zero = base;
    zero.color.r = 0.0f;
    for (const auto& [name, fill] : everyFill()) {
        for (const Case& c : cases) {
            SampleRecord other = base;
            c.change(other);
            ASSERT_EQ(agree(base, other), c.agrees) << c.what;
            SampleRecord out{};
            EXPECT_EQ(fill.midpoints(&base, &other, &out, 1, 1), c.agrees ? 0u : 1u)
                << name << ": " << c.what;
            // As a centre: the odd one out in each of the four places.
            const SampleRecord* four[] = {&base, &base, &base, &base};
            for (int place = 0; place < 4; ++place) {
                four[place] = &other;
                EXPECT_EQ(fill.centres(four[0], four[1], four[2], four[3], &out, 1, 1),
                          centreAgrees(*four[0], *four[1], *four[2], *four[3]) ? 0u : 1u)
                    << name << ": " << c.what << ", place " << place;
                four[place] = &base;
            }
        }
        SampleRecord negative = zero;
        negative.color.r = -0.0f;
        SampleRecord out{};
        EXPECT_EQ(fill.midpoints(&zero, &negative, &out, 1, 1), 0u) << name;
    }
}

}  // namespace
