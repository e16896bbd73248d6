#pragma once

#include <cstdint>
#include <memory>

#include "material/Material.h"

// A material with explicit colour and coefficients that also reads a height
// image: its grey levels and, derived from them, a table of wrap-around height
// differences. Shading does not use either table (the surface normal is used
// as the object reports it), so a BumpMap shades like a PlainMaterial with the
// same values; the tables are there for a later bent-normal shading.
class BumpMap : public virtual Material {
public:
    // The perturbation is (0, 0). A failed load prints one line to stderr and
    // leaves the tables as load describes.
    BumpMap(const char* fileName, const Color4& color, float ambient, float diffuse, float specular,
            float specularPower, float emission, float reflection, float transmission);
    ~BumpMap() override;

    using Material::getPerturbation;
    // The stored perturbation, whatever the tables hold.
    Vector2 getPerturbation(float u, float v) const override;

    // Linear index into the perturbation table (row y, column x at
    // y * pitch + x); the caller keeps it below getEntryCount().
    virtual Vector2 getEntry(std::int32_t index) const;
    virtual std::uint32_t getWidth() const;
    virtual std::uint32_t getHeight() const;
    virtual std::uint32_t getPitch() const;
    virtual std::uint32_t getEntryCount() const;
    virtual float getScaleU() const;
    virtual float getScaleV() const;
    virtual void setScaleU(float value);
    virtual void setScaleV(float value);
    virtual void setScale(float su, float sv);
    // True when the image was read. A missing, short or oversized file or one
    // of another type changes nothing; a type-2 file of another depth sets the
    // sizes and scales and leaves both tables allocated and zero.
    virtual bool load(const char* fileName);

    // Grey level (B + G + R) / 3 at column x, row y (row 0 at the top); both
    // below the image size.
    std::uint8_t getHeightAt(std::uint32_t x, std::uint32_t y) const;

protected:
    std::unique_ptr<std::uint8_t[]> heights;
    std::unique_ptr<Vector2[]> perturbations;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;
    std::uint32_t entryCount = 0;
    float scaleU = 1.0f;
    float scaleV = 1.0f;

private:
    void fillPerturbations();
};
