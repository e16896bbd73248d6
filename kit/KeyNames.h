#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace ptc {

// The key names every backend reports for the keys the program knows, so
// that the key handling above the kit never sees a backend's own names: a
// lower-case letter or digit, one of the punctuation keys below, or one of
// the named keys. Both shifts are "shift", both controls "ctrl", both alts
// "alt". A backend passes other keys on under a lower-case name of its own.
inline constexpr std::array<std::string_view, 18> namedKeys = {
    "space", "escape", "return", "tab", "backspace", "delete", "left",   "right",    "up",
    "down",  "shift",  "ctrl",   "alt", "home",      "end",    "pageup", "pagedown", "insert",
};
inline constexpr std::string_view punctuationKeys = "[].,-=;'/\\`";

// Keys that only change what another key does. Pressed alone (Alt on the way
// to Alt+Tab, say) they are no request of the user's, so nothing ends on them.
inline constexpr std::array<std::string_view, 5> modifierKeys = {"shift", "ctrl", "alt", "super",
                                                                 "altgr"};

inline bool isModifierKeyName(std::string_view name) {
    return std::find(modifierKeys.begin(), modifierKeys.end(), name) != modifierKeys.end();
}

inline bool isKnownKeyName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               punctuationKeys.find(c) != std::string_view::npos;
    }
    return std::find(namedKeys.begin(), namedKeys.end(), name) != namedKeys.end();
}

}  // namespace ptc
