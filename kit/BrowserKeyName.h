#pragma once

#include <string_view>

#include "kit/Event.h"

namespace ptc {

// The kit's name for a browser key, from the key's `code` ("KeyW",
// "ArrowLeft", "ShiftRight", "BracketLeft"): the key's place rather than the
// character it types, so that shift held over `w` or `]` still names `w` or
// `]`, as the desktop window does. A code the kit has no name for passes on
// in lower case.
KeyName browserKeyName(std::string_view code);

}  // namespace ptc
