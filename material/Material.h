#pragma once

#include "core/Maths.h"

// The four coefficients the shader asks a surface for at every point it
// shades, in one record.
struct ShadingCoefficients {
    float emission;
    float diffuse;
    float reflection;
    float transmission;
};

// How a surface looks: a colour, a perturbation vector and seven coefficients.
// Every value can be asked for at texture coordinates (u, v); the base answers
// with constants and the image-bearing kinds replace single answers. Scene
// objects only point to their material; whoever builds it owns it.
class Material {
public:
    Material(const Vector2& perturbation, const Color4& color, float ambient, float diffuse,
             float specular, float specularPower, float emission, float reflection,
             float transmission);
    virtual ~Material();

    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    virtual Vector2 getPerturbation(float u, float v) const;
    virtual Vector2 getPerturbation() const;
    virtual Color4 getColor(float u, float v) const;
    virtual Color4 getColor() const;
    virtual float getAmbient(float u, float v) const;
    virtual float getAmbient() const;
    virtual float getDiffuse(float u, float v) const;
    virtual float getDiffuse() const;
    virtual float getSpecular(float u, float v) const;
    virtual float getSpecular() const;
    virtual float getSpecularPower(float u, float v) const;
    virtual float getSpecularPower() const;
    virtual float getEmission(float u, float v) const;
    virtual float getEmission() const;
    virtual float getReflection(float u, float v) const;
    virtual float getReflection() const;
    virtual float getTransmission(float u, float v) const;
    virtual float getTransmission() const;

    // The coefficients at (u, v), asked one by one.
    ShadingCoefficients getShadingCoefficients(float u, float v) const {
        return {getEmission(u, v), getDiffuse(u, v), getReflection(u, v), getTransmission(u, v)};
    }

    virtual void setPerturbation(const Vector2& value);
    // Copies r, g and b; the fourth component keeps its value.
    virtual void setColor(const Color4& value);
    virtual void setAmbient(float value);
    virtual void setDiffuse(float value);
    virtual void setSpecular(float value);
    virtual void setSpecularPower(float value);
    virtual void setEmission(float value);
    virtual void setReflection(float value);
    virtual void setTransmission(float value);
    virtual void setAll(const Vector2& perturbation, const Color4& color, float ambient,
                        float diffuse, float specular, float specularPower, float emission,
                        float reflection, float transmission);

protected:
    Vector2 perturbation;
    Color4 color;
    float ambient;
    float diffuse;
    float specular;
    float specularPower;
    float emission;
    float reflection;
    float transmission;
};

// The untextured surface.
class PlainMaterial : public Material {
public:
    using Material::Material;
    ~PlainMaterial() override;
};
