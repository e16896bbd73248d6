/*
 * Checks the averaging of several samples of a frame into one. offset gives a sample's place in an
 * n by n grid inside the pixel, add sums a whole frame of packed RGB words, resolve writes the
 * rounded mean of each channel, and reset empties the sums for the next frame.
 */
#include "app/Supersampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Supersampler, OffsetsAreTheCellCentres) {
    EXPECT_EQ(Supersampler::offset(0, 1).right, 0.0f);
    EXPECT_EQ(Supersampler::offset(0, 1).down, 0.0f);
    // A centre lies at (column + 0.5) / n - 0.5, here 0.5 / 2 - 0.5. Index 1 of a 4 by 4 grid is
    // column 1, so indices run along a row first.
    EXPECT_EQ(Supersampler::offset(0, 2).right, -0.25f);
    EXPECT_EQ(Supersampler::offset(3, 2).down, 0.25f);
    EXPECT_EQ(Supersampler::offset(1, 4).right, -0.125f);
    EXPECT_EQ(Supersampler::offset(15, 4).right, 0.375f);
    EXPECT_EQ(Supersampler::offset(15, 4).down, 0.375f);
}

TEST(Supersampler, AveragesWithRoundingInAnyOrder) {
    const std::vector<std::vector<std::uint32_t>> samples = {
        {0x000000u, 0xffffffu}, {0x010203u, 0xffffffu}, {0x010203u, 0xfffefdu}};
    Supersampler forward(2);
    for (const auto& s : samples) forward.add(s.data());
    Supersampler backward(2);
    for (auto s = samples.rbegin(); s != samples.rend(); ++s) backward.add(s->data());
    std::vector<std::uint32_t> a(2), b(2);
    forward.resolve(a.data());
    backward.resolve(b.data());
    EXPECT_EQ(a, b);
    // Red (0 + 1 + 1) / 3 rounds to 1, blue (0 + 3 + 3) / 3 is 2; in the
    // second pixel green 764 / 3 rounds to 255, blue 763 / 3 to 254.
    EXPECT_EQ(a[0], 0x010102u);
    EXPECT_EQ(a[1], 0xfffffeu);
    // Sixteen samples of white stay white (the sums fit).
    Supersampler sixteen(1);
    const std::uint32_t white = 0xffffffu;
    for (int i = 0; i < 16; ++i) sixteen.add(&white);
    std::uint32_t out = 0;
    sixteen.resolve(&out);
    EXPECT_EQ(out, white);
    // Without the reset the grey would be averaged with sixteen whites and come out near 0xf7.
    sixteen.reset();
    const std::uint32_t grey = 0x808080u;
    sixteen.add(&grey);
    sixteen.resolve(&out);
    EXPECT_EQ(out, grey);
}

}  // namespace
