#pragma once

#include "core/Maths.h"
#include "core/Ray.h"

// A coloured point light whose strength falls off quadratically with distance.
// Its fields are public: the demo moves lights by writing `position`.
class Light {
public:
    Light(const Vector4& position, const Color4& color, float constant, float linear,
          float quadratic);
    virtual ~Light();

    // position - p on all four components, not normalised.
    virtual Vector4 vectorFrom(const Vector4& p) const;
    virtual Ray rayFrom(const Vector4& p) const;
    virtual float attenuation(float d) const;
    virtual Color4 getColor() const;

    Vector4 position;
    Color4 color;
    float constant;
    float linear;
    float quadratic;
};
