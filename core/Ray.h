#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "core/Maths.h"

// A ray whose weight is below this is not traced, and light of which less
// than this passes a chain of filters (the three channels summed) adds
// nothing: one rule for the shader and both shadow walks, so they agree.
inline constexpr float minimumRayWeight = 0.01f;

// A half-line with a recursion depth and the weight it can still contribute.
// The origin is always stored as a point (w = 1) and the direction as a unit
// direction (w = 0).
class Ray {
public:
    // `target` may be a point (w != 0), aimed at from the origin, or a direction
    // (w = 0), used as it is; either way the result is normalised.
    Ray(const Vector4& origin, const Vector4& target, std::uint32_t depth, float weight)
        : origin(), direction(), depth(depth), weight(weight) {
        storePoint(this->origin, origin);
        setDirection(target);
    }

    // The same as Ray(origin, target, depth, weight) for a direction (w = 0)
    // whose length4 the caller has already computed: no square root.
    Ray(const Vector4& origin, const Vector4& target, float length, std::uint32_t depth,
        float weight)
        : origin(), direction(), depth(depth), weight(weight) {
        storePoint(this->origin, origin);
        setDirection(target, length);
    }

    void setDirection(const Vector4& target) {
        direction = target;
        if (target.w != 0.0f) {
            direction = toPoint(target) - origin;
            direction.w = 0.0f;
        }
        normalize(direction);
    }

    // The same as setDirection(direction) for a direction (w = 0) whose
    // length4 the caller has already computed: the division by it is the one
    // normalize would make.
    void setDirection(const Vector4& target, float length) {
        const float k = 1.0f / length;
        storeWhole(direction, {target.x * k, target.y * k, target.z * k, target.w * k});
    }

    Vector4 getDirection() const { return direction; }

    // On all four components, so the point keeps w = 1.
    Vector4 pointAt(float t) const { return origin + scale(direction, t); }

    Vector4 origin;
    Vector4 direction;
    std::uint32_t depth;
    float weight;

private:
    // In one store rather than four: a copy of the ray made right after it was
    // built (as the shadow packets are) then reads it back from the store at
    // once instead of waiting for four stores to reach the cache.
    static void storeWhole(Vector4& target, const Vector4& v) {
        _mm_storeu_ps(&target.x, _mm_setr_ps(v.x, v.y, v.z, v.w));
    }

    // toPoint(v) into target, stored whole: toPoint's answer came back as two
    // halves that went through the stack before the store, a wait per ray.
    static void storePoint(Vector4& target, const Vector4& v) {
        const __m128 lanes = _mm_loadu_ps(&v.x);
        if (v.w == 1.0f) {
            _mm_storeu_ps(&target.x, lanes);
            return;
        }
        const __m128 scaled = _mm_mul_ps(lanes, _mm_set1_ps(1.0f / v.w));
        // x k, y k, z k and 1, as toPoint makes them.
        _mm_storeu_ps(&target.x, _mm_movelh_ps(scaled, _mm_unpackhi_ps(scaled, _mm_set1_ps(1.0f))));
    }
};
