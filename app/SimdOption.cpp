/*
 * Checks a --simd value first as a name and then against the processor, and turns a name into its
 * target.
 */
#include "app/SimdOption.h"

std::string simdOptionProblem(const std::string& text, bool (*supported)(SimdTarget)) {
    if (text == "auto") return {};
    const std::optional<SimdTarget> target = simdTargetNamed(text);
    if (!target) return "expected auto, sse2, avx2 or avx512, got '" + text + "'";
    if (!supported(*target)) {
        // Sse2 is the floor, taken without asking; the list runs from narrower to wider, so the
        // last supported target wins.
        SimdTarget widest = SimdTarget::Sse2;
        for (SimdTarget t : {SimdTarget::Avx2, SimdTarget::Avx512}) {
            if (supported(t)) widest = t;
        }
        return "this processor has no " + std::string(simdTargetName(*target)) +
               " (widest: " + std::string(simdTargetName(widest)) + ")";
    }
    return {};
}

std::optional<SimdTarget> simdOptionTarget(const std::string& text) {
    return simdTargetNamed(text);
}
