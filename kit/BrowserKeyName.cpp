#include "kit/BrowserKeyName.h"

#include <array>
#include <cstddef>
#include <utility>

namespace ptc {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 36> namedCodes{{
    {"Space", "space"},         {"Escape", "escape"},
    {"Enter", "return"},        {"NumpadEnter", "return"},
    {"Tab", "tab"},             {"Backspace", "backspace"},
    {"Delete", "delete"},       {"ArrowLeft", "left"},
    {"ArrowRight", "right"},    {"ArrowUp", "up"},
    {"ArrowDown", "down"},      {"ShiftLeft", "shift"},
    {"ShiftRight", "shift"},    {"ControlLeft", "ctrl"},
    {"ControlRight", "ctrl"},   {"AltLeft", "alt"},
    {"AltRight", "alt"},        {"Home", "home"},
    {"End", "end"},             {"PageUp", "pageup"},
    {"PageDown", "pagedown"},   {"Insert", "insert"},
    {"BracketLeft", "["},       {"BracketRight", "]"},
    {"Period", "."},            {"Comma", ","},
    {"Minus", "-"},             {"Equal", "="},
    {"Semicolon", ";"},         {"Quote", "'"},
    {"Slash", "/"},             {"Backslash", "\\"},
    {"Backquote", "`"},         {"NumpadDecimal", "."},
    {"NumpadSubtract", "-"},    {"NumpadAdd", "="},
}};

}  // namespace

KeyName browserKeyName(std::string_view code) {
    // "KeyW" and "Digit7" are the letter and digit keys.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        const char letter = static_cast<char>(code[3] - 'A' + 'a');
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
    for (std::size_t i = 0; i < length; ++i) {
        const char c = code[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return KeyName(std::string_view(lower.data(), length));
}

}  // namespace ptc
