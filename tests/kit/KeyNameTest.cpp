/*
 * Checks that ptc::KeyName lower-cases ASCII letters, cuts names to its capacity and treats a null
 * pointer like an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/KeyName.h"

namespace {

TEST(KeyName, IsTheLowerCaseNameCutToItsCapacity) {
    const struct {
        const char* given;
        std::string expected;
    } cases[] = {
        {"a", "a"},
        {"A", "a"},
        {"ArrowLeft", "arrowleft"},
        {"Escape", "escape"},
        {" ", " "},
        {"F12", "f12"},
        {"Ä", "Ä"},  // only ASCII letters change
        {"", ""},
        {nullptr, ""},
        {"ThisNameIsFarLongerThanAnyKeyNameEverIs", "thisnameisfarlongerthananykeyna"},
    };
    for (const auto& c : cases) {
        const ptc::KeyName name(c.given);
        // expected is a std::string, so the characters are compared, not the pointers; the message
        // guards against streaming the null case.
        EXPECT_EQ(name.c_str(), c.expected) << (c.given ? c.given : "(null)");
        EXPECT_EQ(name.empty(), c.expected.empty());
    }
    EXPECT_EQ(std::string(ptc::KeyName(std::string(40, 'Q').c_str()).c_str()).size(),
              ptc::KeyName::capacity);
    EXPECT_TRUE(ptc::KeyName().empty());
}

}  // namespace
