#pragma once

#include <optional>
#include <string>

#include "render/simd/SimdTarget.h"

// The value of --simd: "auto" (the widest target the processor has) or a
// target's name.

// Why the value cannot be used on this processor, or an empty string.
// `supported` says which targets the processor runs (the tests ask for
// processors other than the one they run on).
std::string simdOptionProblem(const std::string& text,
                              bool (*supported)(SimdTarget) = &simdTargetSupported);
// The target a usable value names; nothing for "auto".
std::optional<SimdTarget> simdOptionTarget(const std::string& text);
