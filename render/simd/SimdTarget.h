// render/simd: the vector instruction sets, the lanes the kernels are written
// in, and the building of each kernel for every target and choosing one.
#pragma once

#include <optional>
#include <string_view>

// The vector instruction sets the renderer's kernels are built for. The
// 128-bit one is the base every x86-64 processor has (and what the browser's
// build translates into WebAssembly's 128-bit SIMD); the wider ones are
// chosen at run time on processors that have them. Every target gives the
// same pixels: each lane does the same IEEE operations in the same order.
enum class SimdTarget { Sse2, Avx2, Avx512 };

// Marks a function built for a wider target than the rest of its file, which
// stays at the base, so that nothing the file shares with others needs more.
// (The kernels are built whole for each target instead: KernelBegin.h.)
#define KESTONIA_AVX2 __attribute__((target("avx2")))
// AVX-512 with its byte instructions, which not every AVX-512 processor has.
#define KESTONIA_AVX512_BYTES __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// "sse2", "avx2" or "avx512".
std::string_view simdTargetName(SimdTarget target);
// The target a name gives, or nothing for an unknown name.
std::optional<SimdTarget> simdTargetNamed(std::string_view name);
// Whether this processor (and its operating system) can run the target.
bool simdTargetSupported(SimdTarget target);
// The widest target this processor runs.
SimdTarget widestSimdTarget();
