#include "scene/Light.h"

Light::Light(const Vector4& position, const Color4& color, float constant, float linear,
             float quadratic)
    : position(position), color(color), constant(constant), linear(linear), quadratic(quadratic) {}

Light::~Light() = default;

Vector4 Light::vectorFrom(const Vector4& p) const { return position - p; }

Ray Light::rayFrom(const Vector4& p) const { return Ray(p, position, 1, 1.0f); }

// Nested as (d q + l) d + c: the rounding of the factor depends on this order.
float Light::attenuation(float d) const { return 1.0f / ((d * quadratic + linear) * d + constant); }

Color4 Light::getColor() const { return color; }
