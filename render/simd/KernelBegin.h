// No include guard: a kernel's source includes this once, after its other
// includes, and KernelEnd.h after its last function.
//
// The kernels are compiled once per target from the same source, with
// KESTONIA_KERNEL_TARGET set by the build (0 the 128-bit base, 1 AVX2, 2
// AVX-512). Everything a kernel defines lies in its target's namespace and is
// compiled for that target alone: the headers included before stay at the
// base, so no inline function the kernels share with other files can be
// built for more than the processor may have. No fused multiply-add is
// enabled, so each lane rounds as the scalar rules do.
#ifndef KESTONIA_KERNEL_TARGET
#error "a kernel source is built once per target, with KESTONIA_KERNEL_TARGET set"
#endif

#if KESTONIA_KERNEL_TARGET == 0
#include <emmintrin.h>
#ifdef __EMSCRIPTEN__
#include <wasm_simd128.h>
#endif
#else
#include <immintrin.h>
#endif

#if KESTONIA_KERNEL_TARGET == 0
#define KESTONIA_KERNEL_NS simd_sse2
#define KESTONIA_KERNEL_LANES 4
#elif KESTONIA_KERNEL_TARGET == 1
#define KESTONIA_KERNEL_NS simd_avx2
#define KESTONIA_KERNEL_LANES 8
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#elif KESTONIA_KERNEL_TARGET == 2
#define KESTONIA_KERNEL_NS simd_avx512
#define KESTONIA_KERNEL_LANES 16
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
#else
#error "unknown KESTONIA_KERNEL_TARGET"
#endif

#include "render/simd/Lanes.h"
