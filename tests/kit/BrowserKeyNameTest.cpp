/*
 * Checks how a browser key press, given as the typed character and the code of the key's place,
 * becomes one of the kit's key names. A table fixes the rules case by case. A second test goes the
 * other way, starting from the kit's own lists of names and looking for a browser code that
 * produces each.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/BrowserKeyName.h"
#include "kit/KeyNames.h"

namespace {

TEST(BrowserKeyName, NamesLettersByTheLayoutAndOtherKeysByTheirPlace) {
    // A Latin letter in the first column wins over the place; otherwise the second column decides.
    // That is why a digit key keeps its digit whatever character shift or the layout gives it.
    const struct {
        const char* key;
        const char* code;
        const char* expected;
    } cases[] = {
        {"w", "KeyW", "w"},
        {"a", "KeyA", "a"},
        {"z", "KeyZ", "z"},
        // AZERTY: the layout's letter, whatever its place; shift changes nothing.
        {"a", "KeyQ", "a"},
        {"q", "KeyA", "q"},
        {"Q", "KeyA", "q"},
        {"W", "KeyZ", "w"},
        {"!", "Digit1", "1"},
        {"&", "Digit1", "1"},
        {"1", "Digit1", "1"},
        {"0", "Digit0", "0"},
        {"(", "Digit9", "9"},
        {"\xc3\xa9", "Digit2", "2"},  // AZERTY's é
        {",", "KeyM", "m"},
        // No Latin letter: the place names it.
        {"\xce\xb1", "KeyA", "a"},
        {"Dead", "BracketLeft", "["},
        {"}", "BracketRight", "]"},
        {">", "Period", "."},
        {" ", "Space", "space"},
        {"Escape", "Escape", "escape"},
        {"ArrowLeft", "ArrowLeft", "left"},
        {"ArrowDown", "ArrowDown", "down"},
        {"Shift", "ShiftLeft", "shift"},
        {"Shift", "ShiftRight", "shift"},
        {"Enter", "Enter", "return"},
        // The keypad's keys are not the main ones.
        {"Enter", "NumpadEnter", "numpadenter"},
        {".", "NumpadDecimal", "numpaddecimal"},
        {"+", "NumpadAdd", "numpadadd"},
        {"-", "NumpadSubtract", "numpadsubtract"},
        {"7", "Numpad7", "numpad7"},
        // Not the kit's own: passed on in lower case, cut to the name's room.
        {"F12", "F12", "f12"},
        {"x", "", "x"},
        {"", "Keyw", "keyw"},
        {"", "Digit", "digit"},
        {"", "", ""},
        {"Unidentified", "IntlBackslashAndMuchMore", "intlbackslashan"},
    };
    // The last rows cover malformed codes: \"Keyw\" and \"Digit\" do not name a letter or digit
    // place, so they pass through whole in lower case. The longest code is cut to 15 characters.
    for (const auto& c : cases) {
        EXPECT_EQ(ptc::browserKeyName(c.key, c.code).view(), c.expected) << c.key << " " << c.code;
    }
}

// Every key the explorer and the scripts know can be reached from a browser.
TEST(BrowserKeyName, ReachesEveryKeyTheKitNames) {
    std::string codes[] = {"Space",     "Escape",      "Enter",      "Tab",     "Backspace",
                           "Delete",    "ArrowLeft",   "ArrowRight", "ArrowUp", "ArrowDown",
                           "ShiftLeft", "ControlLeft", "AltLeft",    "Home",    "End",
                           "PageUp",    "PageDown",    "Insert"};
    // The loop runs over the kit's list, so a name added there fails here until some code in the
    // table reaches it.
    for (std::string_view named : ptc::namedKeys) {
        bool reached = false;
        for (const std::string& code : codes) {
            // An empty character leaves the place as the only source of the name.
            reached = reached || ptc::browserKeyName("", code) == named;
        }
        EXPECT_TRUE(reached) << named;
    }
    const std::string punctuation[] = {"BracketLeft", "BracketRight", "Period",    "Comma",
                                       "Minus",       "Equal",        "Semicolon", "Quote",
                                       "Slash",       "Backslash",    "Backquote"};
    for (char key : ptc::punctuationKeys) {
        bool reached = false;
        for (const std::string& code : punctuation) {
            // A single char has no terminator, so the view is given its length of one explicitly.
            reached = reached || ptc::browserKeyName("", code) == std::string_view(&key, 1);
        }
        EXPECT_TRUE(reached) << key;
    }
}

}  // namespace
