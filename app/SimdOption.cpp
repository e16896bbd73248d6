#include "app/SimdOption.h"

std::string simdOptionProblem(const std::string& text) {
    if (text == "auto") return {};
    const std::optional<SimdTarget> target = simdTargetNamed(text);
    if (!target) return "expected auto, sse2, avx2 or avx512, got '" + text + "'";
    if (!simdTargetSupported(*target)) {
        return "this processor has no " + std::string(simdTargetName(*target)) + " (widest: " +
               std::string(simdTargetName(widestSimdTarget())) + ")";
    }
    return {};
}

std::optional<SimdTarget> simdOptionTarget(const std::string& text) {
    return simdTargetNamed(text);
}
