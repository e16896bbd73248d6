#include "kit/BrowserKeyName.h"

#include <array>
#include <cstddef>
#include <utility>

namespace ptc {

namespace {

// The keypad's keys are left out: the desktop window gives them names of
// their own rather than those of the main keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 34> namedCodes{{
    {"Space", "space"},
    {"Escape", "escape"},
    {"Enter", "return"},
    {"Tab", "tab"},
    {"Backspace", "backspace"},
    {"Delete", "delete"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"ShiftLeft", "shift"},
    {"ShiftRight", "shift"},
    {"ControlLeft", "ctrl"},
    {"ControlRight", "ctrl"},
    {"AltLeft", "alt"},
    {"AltRight", "alt"},
    {"Home", "home"},
    {"End", "end"},
    {"PageUp", "pageup"},
    {"PageDown", "pagedown"},
    {"Insert", "insert"},
    {"BracketLeft", "["},
    {"BracketRight", "]"},
    {"Period", "."},
    {"Comma", ","},
    {"Minus", "-"},
    {"Equal", "="},
    {"Semicolon", ";"},
    {"Quote", "'"},
    {"Slash", "/"},
    {"MetaLeft", "super"},
    {"MetaRight", "super"},
    {"Backslash", "\\"},
    {"Backquote", "`"},
}};

char lowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

KeyName browserKeyName(std::string_view key, std::string_view code) {
    if (key.size() == 1 && isLetter(key[0])) {
        const char letter = lowerCase(key[0]);
        return KeyName(std::string_view(&letter, 1));
    }
    // "KeyW" and "Digit7" are the letter and digit keys; a key at a letter's
    // place that types no Latin letter (a Greek one, say) is named by the place.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        const char letter = lowerCase(code[3]);
        return KeyName(std::string_view(&letter, 1));
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        return KeyName(code.substr(5));
    }
    for (const auto& [browser, kit] : namedCodes) {
        if (code == browser) return KeyName(kit);
    }
    std::array<char, KeyName::capacity> lower{};
    const std::size_t length = code.size() < lower.size() ? code.size() : lower.size();
    for (std::size_t i = 0; i < length; ++i) lower[i] = lowerCase(code[i]);
    return KeyName(std::string_view(lower.data(), length));
}

}  // namespace ptc
