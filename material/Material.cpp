/*
 * Holds one set of surface values and hands them out through virtual getters and setters. Each
 * value has a getter with texture coordinates and one without; here both return the same stored
 * constant, and a derived class can override the coordinate form alone to make the value vary over
 * the surface. The setters store what they are given without clamping, and setAll runs through
 * them.
 */
#include "material/Material.h"

// Copies all four components of the colour, which setColor does not do.
Material::Material(const Vector2& perturbation, const Color4& color, float ambient, float diffuse,
                   float specular, float specularPower, float emission, float reflection,
                   float transmission)
    : perturbation(perturbation),
      color(color),
      ambient(ambient),
      diffuse(diffuse),
      specular(specular),
      specularPower(specularPower),
      emission(emission),
      reflection(reflection),
      transmission(transmission) {}

Material::~Material() = default;

Vector2 Material::getPerturbation(float, float) const { return perturbation; }
Vector2 Material::getPerturbation() const { return perturbation; }
// Texture overrides this form alone, so there the two can differ: this one gives the texel, the
// other the flat colour.
Color4 Material::getColor(float, float) const { return color; }
Color4 Material::getColor() const { return color; }
float Material::getAmbient(float, float) const { return ambient; }
float Material::getAmbient() const { return ambient; }
float Material::getDiffuse(float, float) const { return diffuse; }
float Material::getDiffuse() const { return diffuse; }
float Material::getSpecular(float, float) const { return specular; }
float Material::getSpecular() const { return specular; }
float Material::getSpecularPower(float, float) const { return specularPower; }
float Material::getSpecularPower() const { return specularPower; }
float Material::getEmission(float, float) const { return emission; }
float Material::getEmission() const { return emission; }
float Material::getReflection(float, float) const { return reflection; }
float Material::getReflection() const { return reflection; }
float Material::getTransmission(float, float) const { return transmission; }
float Material::getTransmission() const { return transmission; }

void Material::setPerturbation(const Vector2& value) { perturbation = value; }

void Material::setColor(const Color4& value) {
    // For example, (1, 1, 1, 0) set to (0.2, 0.4, 0.6, 1) becomes (0.2, 0.4, 0.6, 0).
    color.r = value.r;
    color.g = value.g;
    color.b = value.b;
}

void Material::setAmbient(float value) { ambient = value; }
void Material::setDiffuse(float value) { diffuse = value; }
void Material::setSpecular(float value) { specular = value; }
void Material::setSpecularPower(float value) { specularPower = value; }
void Material::setEmission(float value) { emission = value; }
void Material::setReflection(float value) { reflection = value; }
void Material::setTransmission(float value) { transmission = value; }

void Material::setAll(const Vector2& newPerturbation, const Color4& newColor, float newAmbient,
                      float newDiffuse, float newSpecular, float newSpecularPower,
                      float newEmission, float newReflection, float newTransmission) {
    // These calls are virtual, so an override of a single setter takes effect here too, and the
    // colour's fourth component keeps its value.
    setPerturbation(newPerturbation);
    setColor(newColor);
    setAmbient(newAmbient);
    setDiffuse(newDiffuse);
    setSpecular(newSpecular);
    setSpecularPower(newSpecularPower);
    setEmission(newEmission);
    setReflection(newReflection);
    setTransmission(newTransmission);
}

PlainMaterial::~PlainMaterial() = default;
