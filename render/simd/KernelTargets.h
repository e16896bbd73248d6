#pragma once

// Declaring a kernel for every target and picking one at run time. Each
// kernel's source is built once per target (see KernelBegin.h), its
// functions in the namespace of the target: simd_sse2 (every build, the
// browser's too), simd_avx2 and simd_avx512 (x86-64 builds only).

#include "render/simd/SimdTarget.h"

// The declaration, once in each target's namespace.
#define KESTONIA_KERNEL_FOR_EACH_TARGET(...) \
    namespace simd_sse2 {                    \
    __VA_ARGS__                              \
    }                                        \
    namespace simd_avx2 {                    \
    __VA_ARGS__                              \
    }                                        \
    namespace simd_avx512 {                  \
    __VA_ARGS__                              \
    }

// The function `name` built for `target`, which this processor must run.
#if defined(__x86_64__)
#define KESTONIA_KERNEL(target, name)                    \
    ((target) == SimdTarget::Avx512 ? &simd_avx512::name \
     : (target) == SimdTarget::Avx2 ? &simd_avx2::name   \
                                    : &simd_sse2::name)
#else
#define KESTONIA_KERNEL(target, name) ((void)(target), &simd_sse2::name)
#endif
