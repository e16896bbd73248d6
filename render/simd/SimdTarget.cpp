#include "render/simd/SimdTarget.h"

std::string_view simdTargetName(SimdTarget target) {
    switch (target) {
    case SimdTarget::Sse2: return "sse2";
    case SimdTarget::Avx2: return "avx2";
    case SimdTarget::Avx512: return "avx512";
    }
    return "sse2";
}

std::optional<SimdTarget> simdTargetNamed(std::string_view name) {
    for (SimdTarget target : {SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Avx512}) {
        if (name == simdTargetName(target)) return target;
    }
    return std::nullopt;
}

bool simdTargetSupported(SimdTarget target) {
// Only the 64-bit build carries the wider walks.
#if defined(__x86_64__)
    // The compiler's run-time check also asks whether the operating system
    // saves the wider registers.
    switch (target) {
    case SimdTarget::Sse2: return true;
    case SimdTarget::Avx2: return __builtin_cpu_supports("avx2");
    case SimdTarget::Avx512: return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return target == SimdTarget::Sse2;
#endif
}

SimdTarget widestSimdTarget() {
    for (SimdTarget target : {SimdTarget::Avx512, SimdTarget::Avx2}) {
        if (simdTargetSupported(target)) return target;
    }
    return SimdTarget::Sse2;
}
