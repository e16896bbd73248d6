#pragma once

#include <cstdint>

#include "core/Maths.h"

// A half-line with a recursion depth and the weight it can still contribute.
// The origin is always stored as a point (w = 1) and the direction as a unit
// direction (w = 0).
class Ray {
public:
    // `target` may be a point (w != 0), aimed at from the origin, or a direction
    // (w = 0), used as it is; either way the result is normalised.
    Ray(const Vector4& origin, const Vector4& target, std::uint32_t depth, float weight)
        : origin(toPoint(origin)), direction(), depth(depth), weight(weight) {
        setDirection(target);
    }

    // The same as Ray(origin, target, depth, weight) for a direction (w = 0)
    // whose length4 the caller has already computed: no square root.
    Ray(const Vector4& origin, const Vector4& target, float length, std::uint32_t depth,
        float weight)
        : origin(toPoint(origin)), direction(), depth(depth), weight(weight) {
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
        direction = {target.x * k, target.y * k, target.z * k, target.w * k};
    }

    Vector4 getDirection() const { return direction; }

    // On all four components, so the point keeps w = 1.
    Vector4 pointAt(float t) const { return origin + scale(direction, t); }

    Vector4 origin;
    Vector4 direction;
    std::uint32_t depth;
    float weight;
};
