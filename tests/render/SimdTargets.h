#pragma once

#include <vector>

#include "render/simd/SimdTarget.h"

// Every target this machine runs, the base first: the tests that compare
// pictures go through each of them.
inline std::vector<SimdTarget> supportedSimdTargets() {
    std::vector<SimdTarget> targets;
    for (SimdTarget target : {SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Avx512}) {
        if (simdTargetSupported(target)) targets.push_back(target);
    }
    return targets;
}
