#include <gtest/gtest.h>

#include <string>

#include "kit/BrowserKeyName.h"
#include "kit/KeyNames.h"

namespace {

TEST(BrowserKeyName, NamesTheKeysByTheirPlaceAsTheWindowDoes) {
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
        {"KeyW", "w"},          {"KeyA", "a"},           {"KeyZ", "z"},
        {"Digit0", "0"},        {"Digit9", "9"},         {"Space", "space"},
        {"Escape", "escape"},   {"ArrowLeft", "left"},   {"ArrowDown", "down"},
        {"ShiftLeft", "shift"}, {"ShiftRight", "shift"}, {"BracketLeft", "["},
        {"BracketRight", "]"},  {"Period", "."},         {"Enter", "return"},
        // Not the kit's own: passed on in lower case, cut to the name's room.
        {"F12", "f12"},         {"Keyw", "keyw"},        {"Digit", "digit"},
        {"", ""},               {"IntlBackslashAndMuchMore", "intlbackslashan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ptc::browserKeyName(c.code).view(), c.expected) << c.code;
    }
}

// Every key the explorer and the scripts know can be reached from a browser.
TEST(BrowserKeyName, ReachesEveryKeyTheKitNames) {
    std::string codes[] = {"Space",  "Escape", "Enter",     "Tab",       "Backspace",
                           "Delete", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
                           "ShiftLeft", "ControlLeft", "AltLeft", "Home", "End",
                           "PageUp", "PageDown", "Insert"};
    for (std::string_view named : ptc::namedKeys) {
        bool reached = false;
        for (const std::string& code : codes) reached = reached || ptc::browserKeyName(code) == named;
        EXPECT_TRUE(reached) << named;
    }
    const std::string punctuation[] = {"BracketLeft", "BracketRight", "Period", "Comma",
                                       "Minus",       "Equal",        "Semicolon", "Quote",
                                       "Slash",       "Backslash",    "Backquote"};
    for (char key : ptc::punctuationKeys) {
        bool reached = false;
        for (const std::string& code : punctuation) {
            reached = reached || ptc::browserKeyName(code) == std::string_view(&key, 1);
        }
        EXPECT_TRUE(reached) << key;
    }
}

}  // namespace
