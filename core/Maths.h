#pragma once

#include <cmath>

// Value types for every position, direction, normal and colour in the system.
// They are plain aggregates of four floats: copied freely, never allocated, and
// every operation is spelled out per component because which components take
// part (three or four) is part of each rule that uses them.

struct Vector4 {
    float x, y, z, w;
};

// Points carry w = 1, directions w = 0; sums and differences act on all four
// components, so point - point is a direction and point + direction a point.
constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

constexpr Vector4 operator-(const Vector4& v) { return {-v.x, -v.y, -v.z, -v.w}; }

constexpr Vector4 scale(const Vector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

constexpr float dot3(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr float dot4(const Vector4& a, const Vector4& b) { return dot3(a, b) + a.w * b.w; }

inline float length4(const Vector4& v) { return std::sqrt(dot4(v, v)); }

// Divides by the four-component length: for a direction that is the ordinary
// normalisation, for a point it is not (callers subtract points first).
inline void normalize(Vector4& v) {
    const float k = 1.0f / length4(v);
    v.x *= k;
    v.y *= k;
    v.z *= k;
    v.w *= k;
}

inline Vector4 normalized(Vector4 v) {
    normalize(v);
    return v;
}

constexpr Vector4 cross3(const Vector4& a, const Vector4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// One division, then three multiplications: the rounding of the stored point
// depends on doing it exactly this way. With w = 1 the factor is exactly 1 and
// every product its own input, so that common case skips the division.
constexpr Vector4 toPoint(const Vector4& v) {
    if (v.w == 1.0f) return {v.x, v.y, v.z, 1.0f};
    const float k = 1.0f / v.w;
    return {v.x * k, v.y * k, v.z * k, 1.0f};
}

// Linear light, not clamped anywhere in the scene code. The fourth component is
// carried along and never read or changed by colour arithmetic.
struct Color4 {
    float r, g, b, a;

    constexpr void modulate(const Color4& c) {
        r *= c.r;
        g *= c.g;
        b *= c.b;
    }

    constexpr void scale(float s) {
        r *= s;
        g *= s;
        b *= s;
    }
};

// A material's perturbation vector.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};
