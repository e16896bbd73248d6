#pragma once

// The vector types the kernels are written in: vfloat, vint and vmask of as
// many lanes as the kernel's target has (4 on the base and WebAssembly, 8 on
// AVX2, 16 on AVX-512), with the narrower widths beside them. Every operation
// is one IEEE operation per lane, so a kernel gives the same bits at every
// width. Included only through KernelBegin.h, inside a target's namespace.
//
// vdouble holds half a vfloat's lanes in double precision (lowHalf,
// highHalf, and roundToFloat back), for the few values worked out in double
// and rounded once, as the scalar code does.
//
// "Quarters": the kernels walk a ray per four lanes, so a width of N holds
// N / 4 rays; repeat4 gives every quarter the same four values, quarters a
// value of each ray across its four lanes.

#include <cstddef>
#include <cstdint>

namespace KESTONIA_KERNEL_NS {

// ---------------------------------------------------------------- 4 lanes
struct vmask4 {
    __m128 m;
    vmask4 operator&(vmask4 o) const { return {_mm_and_ps(m, o.m)}; }
    vmask4 operator|(vmask4 o) const { return {_mm_or_ps(m, o.m)}; }
    // A bit per lane, lane 0 lowest.
    unsigned bits() const { return static_cast<unsigned>(_mm_movemask_ps(m)); }
    // The lanes of `bits` set.
    static vmask4 fromBits(unsigned bits) {
        return {_mm_castsi128_ps(_mm_setr_epi32(bits & 1 ? -1 : 0, bits & 2 ? -1 : 0,
                                                bits & 4 ? -1 : 0, bits & 8 ? -1 : 0))};
    }
};

struct vint4 {
    __m128i v;
    vint4 operator&(vint4 o) const { return {_mm_and_si128(v, o.v)}; }
    vint4 operator+(vint4 o) const { return {_mm_add_epi32(v, o.v)}; }
    // The low 32 bits of each product (SSE2 has only the even lanes' products;
    // WebAssembly has the multiplication itself).
    vint4 operator*(vint4 o) const {
#ifdef __EMSCRIPTEN__
        return {(__m128i)wasm_i32x4_mul((v128_t)v, (v128_t)o.v)};
#else
        const __m128i even = _mm_mul_epu32(v, o.v);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), _mm_srli_epi64(o.v, 32));
        return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                   _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)))};
#endif
    }
    // table[index] in each lane, read one by one: a gather is slower on
    // processors that split it into single loads anyway.
    static vint4 gather(const std::uint32_t* table, vint4 index) {
        alignas(16) std::int32_t i[4];
        index.store(i);
        const auto at = [table](std::int32_t k) { return static_cast<int>(table[k]); };
        return {_mm_setr_epi32(at(i[0]), at(i[1]), at(i[2]), at(i[3]))};
    }
    static vint4 broadcast(std::int32_t x) { return {_mm_set1_epi32(x)}; }
    template <int shift>
    vint4 shiftRight() const {
        return {_mm_srli_epi32(v, shift)};
    }
    void store(std::int32_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static vint4 loadu(const std::int32_t* p) {
        return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
    }
};

struct vfloat4 {
    static constexpr int lanes = 4;
    using mask = vmask4;
    using integers = vint4;
    __m128 v;

    static vfloat4 broadcast(float x) { return {_mm_set1_ps(x)}; }
    static vfloat4 zero() { return {_mm_setzero_ps()}; }
    static vfloat4 load(const float* p) { return {_mm_load_ps(p)}; }
    static vfloat4 loadu(const float* p) { return {_mm_loadu_ps(p)}; }
    static vfloat4 repeat4(const float* four) { return {_mm_load_ps(four)}; }
    static vfloat4 quarters(const float* values) { return {_mm_set1_ps(values[0])}; }
    // The same from values just worked out (not stored side by side).
    static vfloat4 quarters(float a, float, float, float) { return {_mm_set1_ps(a)}; }
    // Four floats from p, p + stride, ... into the quarters (here: the one).
    static vfloat4 loadQuads(const float* p, std::size_t) { return {_mm_load_ps(p)}; }
    // base[offsets[i]] in lane i, read one by one (see vint4::gather), so
    // that values stored one at a time just before are not read as a whole.
    // table[index] in each lane from a table of 16, index 0 to 15.
    static vfloat4 lookup16(const float* table, vint4 index) {
        alignas(16) std::int32_t i[4];
        index.store(i);
        return {_mm_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]])};
    }
    static vfloat4 gather(const float* base, const std::int32_t* offsets) {
        return {
            _mm_setr_ps(base[offsets[0]], base[offsets[1]], base[offsets[2]], base[offsets[3]])};
    }
    void store(float* p) const { _mm_store_ps(p, v); }
    void storeu(float* p) const { _mm_storeu_ps(p, v); }

    vfloat4 operator+(vfloat4 o) const { return {_mm_add_ps(v, o.v)}; }
    vfloat4 operator-(vfloat4 o) const { return {_mm_sub_ps(v, o.v)}; }
    vfloat4 operator*(vfloat4 o) const { return {_mm_mul_ps(v, o.v)}; }
    vfloat4 operator/(vfloat4 o) const { return {_mm_div_ps(v, o.v)}; }
    vmask4 operator<(vfloat4 o) const { return {_mm_cmplt_ps(v, o.v)}; }
    vmask4 operator>(vfloat4 o) const { return {_mm_cmpgt_ps(v, o.v)}; }
    vmask4 operator<=(vfloat4 o) const { return {_mm_cmple_ps(v, o.v)}; }
    vmask4 operator==(vfloat4 o) const { return {_mm_cmpeq_ps(v, o.v)}; }
    // Truncation toward zero (0x80000000 where out of range or NaN), and back.
    vint4 truncate() const {
#ifdef __EMSCRIPTEN__
        // WebAssembly's own conversion saturates instead, and Emscripten's
        // stand-in for the SSE one takes the lanes one at a time. Saturation
        // already gives 0x80000000 below the range; above it and for NaN
        // (where v < 2^31 fails) the answer is put in.
        const v128_t below = wasm_f32x4_lt((v128_t)v, wasm_f32x4_splat(2147483648.0f));
        return {(__m128i)wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4((v128_t)v),
                                             wasm_u32x4_splat(0x80000000u), below)};
#else
        return {_mm_cvttps_epi32(v)};
#endif
    }
    static vfloat4 fromIntegers(vint4 i) { return {_mm_cvtepi32_ps(i.v)}; }
};

// The free operations, the same for every width.
inline vfloat4 sqrt(vfloat4 a) { return {_mm_sqrt_ps(a.v)}; }
// maxps and minps: the second operand where the first is NaN. WebAssembly's
// pseudo-maximum and -minimum of the operands swapped are that choice in
// one operation, where Emscripten's stand-ins compare and select.
#ifdef __EMSCRIPTEN__
inline vfloat4 max(vfloat4 a, vfloat4 b) {
    return {(__m128)wasm_f32x4_pmax((v128_t)b.v, (v128_t)a.v)};
}
inline vfloat4 min(vfloat4 a, vfloat4 b) {
    return {(__m128)wasm_f32x4_pmin((v128_t)b.v, (v128_t)a.v)};
}
#else
inline vfloat4 max(vfloat4 a, vfloat4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline vfloat4 min(vfloat4 a, vfloat4 b) { return {_mm_min_ps(a.v, b.v)}; }
#endif
inline vfloat4 select(vmask4 m, vfloat4 yes, vfloat4 no) {
    return {_mm_or_ps(_mm_and_ps(m.m, yes.v), _mm_andnot_ps(m.m, no.v))};
}
// +0 in the lanes of m, a elsewhere; and a in the lanes of m, +0 elsewhere.
inline vfloat4 zeroWhere(vmask4 m, vfloat4 a) { return {_mm_andnot_ps(m.m, a.v)}; }
inline vfloat4 zeroUnless(vmask4 m, vfloat4 a) { return {_mm_and_ps(m.m, a.v)}; }
// The same by lanes known when compiling: a bit per lane, lane 0 lowest.
// `yes` in the lanes of `bits`, `no` in the others.
template <unsigned bits>
inline vfloat4 blend(vfloat4 yes, vfloat4 no) {
    return select(vmask4::fromBits(bits), yes, no);
}
// a + b in the lanes of `bits`, +0 in the others, whose bits (a pointer's,
// say) go through no arithmetic.
template <unsigned bits>
inline vfloat4 sumWhere(vfloat4 a, vfloat4 b) {
    return zeroUnless(vmask4::fromBits(bits), a) + zeroUnless(vmask4::fromBits(bits), b);
}
// The same where `sum` is already +0 outside them.
template <unsigned bits>
inline vfloat4 addWhere(vfloat4 sum, vfloat4 b) {
    return sum + zeroUnless(vmask4::fromBits(bits), b);
}
// a x b in the lanes of `bits`, the others from `rest`.
template <unsigned bits>
inline vfloat4 productWhere(vfloat4 a, vfloat4 b, vfloat4 rest) {
    return blend<bits>(a * b, rest);
}
// a into the lanes of `bits` at p (aligned), the others left as they are.
template <unsigned bits>
inline void storeWhere(vfloat4 a, float* p) {
    _mm_store_ps(p, blend<bits>(a, vfloat4::load(p)).v);
}
// The lanes whose bits are the same in a and b.
inline vmask4 sameBits(vfloat4 a, vfloat4 b) {
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v)))};
}
// `a` with every lane taken as used. Where only some lanes of a shuffle's
// answer are read, WebAssembly's compiler narrows it to a byte pattern with
// the others zero, which the browser cannot match to one instruction and
// so builds of two byte shuffles and their tables; natively nothing.
inline vfloat4 keepAllLanes(vfloat4 a) {
#ifdef __EMSCRIPTEN__
    __asm__("" : "+r"(a.v));
#endif
    return a;
}
// The first four lanes.
inline __m128 lowFour(vfloat4 a) { return a.v; }
// The 128-bit parts' unpacks and shuffle, part by part.
inline vfloat4 unpackLow(vfloat4 a, vfloat4 b) { return {_mm_unpacklo_ps(a.v, b.v)}; }
inline vfloat4 unpackHigh(vfloat4 a, vfloat4 b) { return {_mm_unpackhi_ps(a.v, b.v)}; }
template <int imm>
inline vfloat4 shuffle(vfloat4 a, vfloat4 b) {
    return {_mm_shuffle_ps(a.v, b.v, imm)};
}

// Two doubles: half of the four lanes.
struct vdouble2 {
    static constexpr int lanes = 2;
    __m128d v;

    static vdouble2 broadcast(double x) { return {_mm_set1_pd(x)}; }
    vdouble2 operator+(vdouble2 o) const { return {_mm_add_pd(v, o.v)}; }
    vdouble2 operator-(vdouble2 o) const { return {_mm_sub_pd(v, o.v)}; }
    vdouble2 operator*(vdouble2 o) const { return {_mm_mul_pd(v, o.v)}; }
    vdouble2 operator/(vdouble2 o) const { return {_mm_div_pd(v, o.v)}; }
};

inline vdouble2 sqrt(vdouble2 a) { return {_mm_sqrt_pd(a.v)}; }
// The first and the last two lanes, exactly; and both halves rounded to
// float, to nearest, low half first.
inline vdouble2 lowHalf(vfloat4 a) { return {_mm_cvtps_pd(a.v)}; }
inline vdouble2 highHalf(vfloat4 a) { return {_mm_cvtps_pd(_mm_movehl_ps(a.v, a.v))}; }
inline vfloat4 roundToFloat(vdouble2 low, vdouble2 high) {
    return {_mm_movelh_ps(_mm_cvtpd_ps(low.v), _mm_cvtpd_ps(high.v))};
}

#if KESTONIA_KERNEL_TARGET >= 1
// ---------------------------------------------------------------- 8 lanes
struct vmask8 {
    __m256 m;
    vmask8 operator&(vmask8 o) const { return {_mm256_and_ps(m, o.m)}; }
    vmask8 operator|(vmask8 o) const { return {_mm256_or_ps(m, o.m)}; }
    unsigned bits() const { return static_cast<unsigned>(_mm256_movemask_ps(m)); }
    static vmask8 fromBits(unsigned bits) {
        const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), bit);
        return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(set, bit))};
    }
};

struct vint8 {
    __m256i v;
    vint8 operator&(vint8 o) const { return {_mm256_and_si256(v, o.v)}; }
    vint8 operator+(vint8 o) const { return {_mm256_add_epi32(v, o.v)}; }
    vint8 operator*(vint8 o) const { return {_mm256_mullo_epi32(v, o.v)}; }
    static vint8 gather(const std::uint32_t* table, vint8 index) {
        alignas(32) std::int32_t i[8];
        index.store(i);
        const auto at = [table](std::int32_t k) { return static_cast<int>(table[k]); };
        return {_mm256_setr_epi32(at(i[0]), at(i[1]), at(i[2]), at(i[3]), at(i[4]), at(i[5]),
                                  at(i[6]), at(i[7]))};
    }
    static vint8 broadcast(std::int32_t x) { return {_mm256_set1_epi32(x)}; }
    template <int shift>
    vint8 shiftRight() const {
        return {_mm256_srli_epi32(v, shift)};
    }
    void store(std::int32_t* p) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static vint8 loadu(const std::int32_t* p) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
};

struct vfloat8 {
    static constexpr int lanes = 8;
    using mask = vmask8;
    using integers = vint8;
    __m256 v;

    static vfloat8 broadcast(float x) { return {_mm256_set1_ps(x)}; }
    static vfloat8 zero() { return {_mm256_setzero_ps()}; }
    static vfloat8 load(const float* p) { return {_mm256_load_ps(p)}; }
    static vfloat8 loadu(const float* p) { return {_mm256_loadu_ps(p)}; }
    static vfloat8 repeat4(const float* four) {
        return {_mm256_broadcast_ps(reinterpret_cast<const __m128*>(four))};
    }
    static vfloat8 quarters(const float* values) {
        return {_mm256_set_m128(_mm_set1_ps(values[1]), _mm_set1_ps(values[0]))};
    }
    static vfloat8 quarters(float a, float b, float, float) {
        return {_mm256_set_m128(_mm_set1_ps(b), _mm_set1_ps(a))};
    }
    static vfloat8 loadQuads(const float* p, std::size_t stride) {
        return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p)),
                                     _mm_load_ps(p + stride), 1)};
    }
    // Two permutations of the table's halves, no load per lane.
    static vfloat8 lookup16(const float* table, vint8 index) {
        const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), index.v);
        const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 8), index.v);
        const __m256 upper = _mm256_castsi256_ps(_mm256_cmpgt_epi32(index.v, _mm256_set1_epi32(7)));
        return {_mm256_blendv_ps(low, high, upper)};
    }
    // The processor's own gather: exact loads, one instruction.
    static vfloat8 gather(const float* base, const std::int32_t* offsets) {
        return {_mm256_i32gather_ps(
            base, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets)), 4)};
    }
    void store(float* p) const { _mm256_store_ps(p, v); }
    void storeu(float* p) const { _mm256_storeu_ps(p, v); }

    vfloat8 operator+(vfloat8 o) const { return {_mm256_add_ps(v, o.v)}; }
    vfloat8 operator-(vfloat8 o) const { return {_mm256_sub_ps(v, o.v)}; }
    vfloat8 operator*(vfloat8 o) const { return {_mm256_mul_ps(v, o.v)}; }
    vfloat8 operator/(vfloat8 o) const { return {_mm256_div_ps(v, o.v)}; }
    vmask8 operator<(vfloat8 o) const { return {_mm256_cmp_ps(v, o.v, _CMP_LT_OS)}; }
    vmask8 operator>(vfloat8 o) const { return {_mm256_cmp_ps(v, o.v, _CMP_GT_OS)}; }
    vmask8 operator<=(vfloat8 o) const { return {_mm256_cmp_ps(v, o.v, _CMP_LE_OS)}; }
    vmask8 operator==(vfloat8 o) const { return {_mm256_cmp_ps(v, o.v, _CMP_EQ_OQ)}; }
    vint8 truncate() const { return {_mm256_cvttps_epi32(v)}; }
    static vfloat8 fromIntegers(vint8 i) { return {_mm256_cvtepi32_ps(i.v)}; }
};

inline vfloat8 sqrt(vfloat8 a) { return {_mm256_sqrt_ps(a.v)}; }
inline vfloat8 max(vfloat8 a, vfloat8 b) { return {_mm256_max_ps(a.v, b.v)}; }
inline vfloat8 min(vfloat8 a, vfloat8 b) { return {_mm256_min_ps(a.v, b.v)}; }
inline vfloat8 select(vmask8 m, vfloat8 yes, vfloat8 no) {
    return {_mm256_blendv_ps(no.v, yes.v, m.m)};
}
inline vfloat8 zeroWhere(vmask8 m, vfloat8 a) { return {_mm256_andnot_ps(m.m, a.v)}; }
inline vfloat8 zeroUnless(vmask8 m, vfloat8 a) { return {_mm256_and_ps(m.m, a.v)}; }
template <unsigned bits>
inline vfloat8 blend(vfloat8 yes, vfloat8 no) {
    return {_mm256_blend_ps(no.v, yes.v, bits)};
}
template <unsigned bits>
inline vfloat8 sumWhere(vfloat8 a, vfloat8 b) {
    return zeroUnless(vmask8::fromBits(bits), a) + zeroUnless(vmask8::fromBits(bits), b);
}
template <unsigned bits>
inline vfloat8 addWhere(vfloat8 sum, vfloat8 b) {
    return sum + zeroUnless(vmask8::fromBits(bits), b);
}
template <unsigned bits>
inline vfloat8 productWhere(vfloat8 a, vfloat8 b, vfloat8 rest) {
    return blend<bits>(a * b, rest);
}
// A masked store, which reads nothing: blending with the lanes loaded from p
// made every store wait on that load, and a target not yet in the cache
// held the whole fill up.
template <unsigned bits>
inline void storeWhere(vfloat8 a, float* p) {
    _mm256_maskstore_ps(p, _mm256_castps_si256(vmask8::fromBits(bits).m), a.v);
}
inline vmask8 sameBits(vfloat8 a, vfloat8 b) {
    return {_mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_castps_si256(a.v), _mm256_castps_si256(b.v)))};
}
inline __m128 lowFour(vfloat8 a) { return _mm256_castps256_ps128(a.v); }
inline vfloat8 keepAllLanes(vfloat8 a) { return a; }
inline vfloat8 unpackLow(vfloat8 a, vfloat8 b) { return {_mm256_unpacklo_ps(a.v, b.v)}; }
inline vfloat8 unpackHigh(vfloat8 a, vfloat8 b) { return {_mm256_unpackhi_ps(a.v, b.v)}; }
template <int imm>
inline vfloat8 shuffle(vfloat8 a, vfloat8 b) {
    return {_mm256_shuffle_ps(a.v, b.v, imm)};
}

// Four doubles: half of the eight lanes.
struct vdouble4 {
    static constexpr int lanes = 4;
    __m256d v;

    static vdouble4 broadcast(double x) { return {_mm256_set1_pd(x)}; }
    vdouble4 operator+(vdouble4 o) const { return {_mm256_add_pd(v, o.v)}; }
    vdouble4 operator-(vdouble4 o) const { return {_mm256_sub_pd(v, o.v)}; }
    vdouble4 operator*(vdouble4 o) const { return {_mm256_mul_pd(v, o.v)}; }
    vdouble4 operator/(vdouble4 o) const { return {_mm256_div_pd(v, o.v)}; }
};

inline vdouble4 sqrt(vdouble4 a) { return {_mm256_sqrt_pd(a.v)}; }
inline vdouble4 lowHalf(vfloat8 a) { return {_mm256_cvtps_pd(_mm256_castps256_ps128(a.v))}; }
inline vdouble4 highHalf(vfloat8 a) { return {_mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1))}; }
inline vfloat8 roundToFloat(vdouble4 low, vdouble4 high) {
    return {_mm256_set_m128(_mm256_cvtpd_ps(high.v), _mm256_cvtpd_ps(low.v))};
}
#endif

#if KESTONIA_KERNEL_TARGET >= 2
// --------------------------------------------------------------- 16 lanes
// The zero-masking forms throughout, whose unused source is zero rather than
// undefined (which GCC reads as uninitialised); every lane is kept.
inline constexpr __mmask16 everyLane = 0xffff;

struct vmask16 {
    __mmask16 m;
    vmask16 operator&(vmask16 o) const { return {static_cast<__mmask16>(m & o.m)}; }
    vmask16 operator|(vmask16 o) const { return {static_cast<__mmask16>(m | o.m)}; }
    unsigned bits() const { return m; }
    static vmask16 fromBits(unsigned bits) { return {static_cast<__mmask16>(bits)}; }
};

struct vint16 {
    __m512i v;
    vint16 operator&(vint16 o) const { return {_mm512_and_si512(v, o.v)}; }
    vint16 operator+(vint16 o) const { return {_mm512_add_epi32(v, o.v)}; }
    vint16 operator*(vint16 o) const { return {_mm512_mullo_epi32(v, o.v)}; }
    static vint16 gather(const std::uint32_t* table, vint16 index) {
        alignas(64) std::int32_t i[16];
        index.store(i);
        const auto at = [table](std::int32_t k) { return static_cast<int>(table[k]); };
        return {_mm512_setr_epi32(at(i[0]), at(i[1]), at(i[2]), at(i[3]), at(i[4]), at(i[5]),
                                  at(i[6]), at(i[7]), at(i[8]), at(i[9]), at(i[10]), at(i[11]),
                                  at(i[12]), at(i[13]), at(i[14]), at(i[15]))};
    }
    static vint16 broadcast(std::int32_t x) { return {_mm512_set1_epi32(x)}; }
    template <int shift>
    vint16 shiftRight() const {
        return {_mm512_maskz_srli_epi32(everyLane, v, shift)};
    }
    void store(std::int32_t* p) const { _mm512_storeu_si512(p, v); }
    static vint16 loadu(const std::int32_t* p) { return {_mm512_loadu_si512(p)}; }
};

struct vfloat16 {
    static constexpr int lanes = 16;
    using mask = vmask16;
    using integers = vint16;
    __m512 v;

    static vfloat16 broadcast(float x) { return {_mm512_set1_ps(x)}; }
    static vfloat16 zero() { return {_mm512_setzero_ps()}; }
    static vfloat16 load(const float* p) { return {_mm512_load_ps(p)}; }
    static vfloat16 loadu(const float* p) { return {_mm512_loadu_ps(p)}; }
    static vfloat16 repeat4(const float* four) {
        return {_mm512_maskz_broadcast_f32x4(everyLane, _mm_load_ps(four))};
    }
    // One permutation of the four values, rather than four broadcasts and
    // three insertions.
    static vfloat16 quarters(const float* values) {
        const __m512i spread = _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        return {_mm512_maskz_permutexvar_ps(
            everyLane, spread, _mm512_maskz_broadcast_f32x4(everyLane, _mm_loadu_ps(values)))};
    }
    static vfloat16 quarters(float a, float b, float c, float d) {
        return {_mm512_set_ps(d, d, d, d, c, c, c, c, b, b, b, b, a, a, a, a)};
    }
    static vfloat16 loadQuads(const float* p, std::size_t stride) {
        __m512 r = _mm512_maskz_broadcast_f32x4(everyLane, _mm_load_ps(p));
        r = _mm512_mask_insertf32x4(r, everyLane, r, _mm_load_ps(p + stride), 1);
        r = _mm512_mask_insertf32x4(r, everyLane, r, _mm_load_ps(p + 2 * stride), 2);
        return {_mm512_mask_insertf32x4(r, everyLane, r, _mm_load_ps(p + 3 * stride), 3)};
    }
    // One permutation of the whole table.
    static vfloat16 lookup16(const float* table, vint16 index) {
        return {_mm512_maskz_permutexvar_ps(everyLane, index.v, _mm512_loadu_ps(table))};
    }
    static vfloat16 gather(const float* base, const std::int32_t* offsets) {
        return {_mm512_mask_i32gather_ps(_mm512_setzero_ps(), everyLane,
                                         _mm512_loadu_si512(offsets), base, 4)};
    }
    void store(float* p) const { _mm512_store_ps(p, v); }
    void storeu(float* p) const { _mm512_storeu_ps(p, v); }

    vfloat16 operator+(vfloat16 o) const { return {_mm512_add_ps(v, o.v)}; }
    vfloat16 operator-(vfloat16 o) const { return {_mm512_sub_ps(v, o.v)}; }
    vfloat16 operator*(vfloat16 o) const { return {_mm512_mul_ps(v, o.v)}; }
    vfloat16 operator/(vfloat16 o) const { return {_mm512_div_ps(v, o.v)}; }
    vmask16 operator<(vfloat16 o) const { return {_mm512_cmp_ps_mask(v, o.v, _CMP_LT_OS)}; }
    vmask16 operator>(vfloat16 o) const { return {_mm512_cmp_ps_mask(v, o.v, _CMP_GT_OS)}; }
    vmask16 operator<=(vfloat16 o) const { return {_mm512_cmp_ps_mask(v, o.v, _CMP_LE_OS)}; }
    vmask16 operator==(vfloat16 o) const { return {_mm512_cmp_ps_mask(v, o.v, _CMP_EQ_OQ)}; }
    vint16 truncate() const { return {_mm512_maskz_cvttps_epi32(everyLane, v)}; }
    static vfloat16 fromIntegers(vint16 i) { return {_mm512_maskz_cvtepi32_ps(everyLane, i.v)}; }
};

inline vfloat16 sqrt(vfloat16 a) { return {_mm512_maskz_sqrt_ps(everyLane, a.v)}; }
inline vfloat16 max(vfloat16 a, vfloat16 b) { return {_mm512_maskz_max_ps(everyLane, a.v, b.v)}; }
inline vfloat16 min(vfloat16 a, vfloat16 b) { return {_mm512_maskz_min_ps(everyLane, a.v, b.v)}; }
inline vfloat16 select(vmask16 m, vfloat16 yes, vfloat16 no) {
    return {_mm512_mask_blend_ps(m.m, no.v, yes.v)};
}
inline vfloat16 zeroWhere(vmask16 m, vfloat16 a) {
    return {_mm512_maskz_mov_ps(static_cast<__mmask16>(~m.m), a.v)};
}
inline vfloat16 zeroUnless(vmask16 m, vfloat16 a) { return {_mm512_maskz_mov_ps(m.m, a.v)}; }
template <unsigned bits>
inline vfloat16 blend(vfloat16 yes, vfloat16 no) {
    return {_mm512_mask_blend_ps(static_cast<__mmask16>(bits), no.v, yes.v)};
}
template <unsigned bits>
inline vfloat16 sumWhere(vfloat16 a, vfloat16 b) {
    return {_mm512_maskz_add_ps(static_cast<__mmask16>(bits), a.v, b.v)};
}
template <unsigned bits>
inline vfloat16 addWhere(vfloat16 sum, vfloat16 b) {
    return sumWhere<bits>(sum, b);
}
template <unsigned bits>
inline vfloat16 productWhere(vfloat16 a, vfloat16 b, vfloat16 rest) {
    return {_mm512_mask_mul_ps(rest.v, static_cast<__mmask16>(bits), a.v, b.v)};
}
template <unsigned bits>
inline void storeWhere(vfloat16 a, float* p) {
    _mm512_mask_store_ps(p, static_cast<__mmask16>(bits), a.v);
}
inline vmask16 sameBits(vfloat16 a, vfloat16 b) {
    return {_mm512_cmpeq_epi32_mask(_mm512_castps_si512(a.v), _mm512_castps_si512(b.v))};
}
inline __m128 lowFour(vfloat16 a) { return _mm512_maskz_extractf32x4_ps(0xf, a.v, 0); }
inline vfloat16 keepAllLanes(vfloat16 a) { return a; }
inline vfloat16 unpackLow(vfloat16 a, vfloat16 b) {
    return {_mm512_maskz_unpacklo_ps(everyLane, a.v, b.v)};
}
inline vfloat16 unpackHigh(vfloat16 a, vfloat16 b) {
    return {_mm512_maskz_unpackhi_ps(everyLane, a.v, b.v)};
}
template <int imm>
inline vfloat16 shuffle(vfloat16 a, vfloat16 b) {
    return {_mm512_maskz_shuffle_ps(everyLane, a.v, b.v, imm)};
}

// Eight doubles: half of the sixteen lanes.
inline constexpr __mmask8 everyDouble = 0xff;

struct vdouble8 {
    static constexpr int lanes = 8;
    __m512d v;

    static vdouble8 broadcast(double x) { return {_mm512_set1_pd(x)}; }
    vdouble8 operator+(vdouble8 o) const { return {_mm512_add_pd(v, o.v)}; }
    vdouble8 operator-(vdouble8 o) const { return {_mm512_sub_pd(v, o.v)}; }
    vdouble8 operator*(vdouble8 o) const { return {_mm512_mul_pd(v, o.v)}; }
    vdouble8 operator/(vdouble8 o) const { return {_mm512_div_pd(v, o.v)}; }
};

inline vdouble8 sqrt(vdouble8 a) { return {_mm512_maskz_sqrt_pd(everyDouble, a.v)}; }
inline vdouble8 lowHalf(vfloat16 a) {
    // Not the cast, whose GCC form extracts into an undefined register.
    const __m256d low = _mm512_maskz_extractf64x4_pd(everyDouble, _mm512_castps_pd(a.v), 0);
    return {_mm512_maskz_cvtps_pd(everyDouble, _mm256_castpd_ps(low))};
}
inline vdouble8 highHalf(vfloat16 a) {
    const __m256d high = _mm512_maskz_extractf64x4_pd(everyDouble, _mm512_castps_pd(a.v), 1);
    return {_mm512_maskz_cvtps_pd(everyDouble, _mm256_castpd_ps(high))};
}
inline vfloat16 roundToFloat(vdouble8 low, vdouble8 high) {
    const __m256d l = _mm256_castps_pd(_mm512_maskz_cvtpd_ps(everyDouble, low.v));
    const __m256d h = _mm256_castps_pd(_mm512_maskz_cvtpd_ps(everyDouble, high.v));
    const __m512d both = _mm512_maskz_broadcast_f64x4(everyDouble, l);
    return {_mm512_castpd_ps(_mm512_mask_insertf64x4(both, everyDouble, both, h, 1))};
}
#endif

// The target's own width.
#if KESTONIA_KERNEL_LANES == 4
using vfloat = vfloat4;
using vdouble = vdouble2;
#elif KESTONIA_KERNEL_LANES == 8
using vfloat = vfloat8;
using vdouble = vdouble4;
#else
using vfloat = vfloat16;
using vdouble = vdouble8;
#endif
using vmask = vfloat::mask;
using vint = vfloat::integers;
inline constexpr int lanes = vfloat::lanes;

// The bits of a four-lane pattern repeated in every quarter of a width.
template <class V>
constexpr unsigned inEveryQuarter(unsigned four) {
    unsigned bits = 0;
    for (int q = 0; q < V::lanes / 4; ++q) bits |= (four & 0xfu) << (4 * q);
    return bits;
}

}  // namespace KESTONIA_KERNEL_NS
