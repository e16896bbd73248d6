#pragma once

#include <string_view>

#include "kit/Event.h"

namespace ptc {

// The kit's name for a browser key, from the event's `key` (the character
// the layout gives it) and `code` (its place: "KeyW", "ArrowLeft",
// "ShiftRight", "BracketLeft"). A letter is named by the layout, lower case,
// as the desktop window names it, so `q` quits on the key marked Q on any
// keyboard. Every other key is named by its place, so that shift held over
// `1` or `]` still names `1` or `]`. A code the kit has no name for passes on
// in lower case.
KeyName browserKeyName(std::string_view key, std::string_view code);

}  // namespace ptc
