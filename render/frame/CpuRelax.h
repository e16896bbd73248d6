#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One step of a busy wait: tells the processor that this thread is spinning,
// which frees the core's shared resources for its sibling and saves power.
// Elsewhere (the browser's build among them) it is an empty step.
inline void cpuRelax() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}
