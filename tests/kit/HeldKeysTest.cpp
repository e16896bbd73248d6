/*
 * Checks ptc::HeldKeys, a set of limited size that press fills, release thins out and releaseAll
 * empties, calling back once for each key still down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/HeldKeys.h"

namespace {

std::vector<std::string> releaseAll(ptc::HeldKeys& held) {
    std::vector<std::string> released;
    held.releaseAll([&](const ptc::KeyName& key) { released.emplace_back(key.view()); });
    return released;
}

TEST(HeldKeys, ReleasesTheKeysStillDownOnceEach) {
    ptc::HeldKeys held;
    held.press(ptc::KeyName("w"));
    held.press(ptc::KeyName("shift"));
    held.press(ptc::KeyName("w"));  // the same key twice is held once
    held.press(ptc::KeyName("a"));
    held.release(ptc::KeyName("a"));
    held.release(ptc::KeyName("d"));  // never down: nothing to do
    // An empty name is not taken in, so it is missing from the two released below.
    held.press(ptc::KeyName());
    std::vector<std::string> released = releaseAll(held);
    // Sorted because the test does not rely on the order of release.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<std::string>{"shift", "w"}));
    EXPECT_TRUE(releaseAll(held).empty());
}

TEST(HeldKeys, KeepsAsManyAsItHasRoomFor) {
    ptc::HeldKeys held;
    // The four presses past the capacity are ignored, so the size stops there; releasing k0 later
    // frees the one place that w takes.
    for (std::size_t i = 0; i < ptc::HeldKeys::capacity + 4; ++i) {
        held.press(ptc::KeyName("k" + std::to_string(i)));
    }
    EXPECT_EQ(held.size(), ptc::HeldKeys::capacity);
    // A release makes room again.
    held.release(ptc::KeyName("k0"));
    held.press(ptc::KeyName("w"));
    const std::vector<std::string> released = releaseAll(held);
    EXPECT_EQ(released.size(), ptc::HeldKeys::capacity);
    EXPECT_NE(std::find(released.begin(), released.end(), "w"), released.end());
    EXPECT_EQ(std::find(released.begin(), released.end(), "k0"), released.end());
}

}  // namespace
