#pragma once

#include <cstdint>
#include <memory>

#include <emmintrin.h>

#include "material/Material.h"
#include "material/TexelIndex.h"

// Byte to colour channel, kept as this single-precision constant rather than a
// division so that every build computes the same colours: the image's
// average when it is loaded, and every texel read back from its bytes.
inline constexpr float byteToChannel = 0.003921569f;

// A texel's three bytes (red lowest) as r, g, b and 0 in the lanes of a
// register: four bytes to four whole numbers to four floats, each times
// byteToChannel, per lane the very operations of byte x byteToChannel.
inline __m128 texelLanes(std::uint32_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), zero);
    const __m128 values = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    return _mm_mul_ps(values, _mm_set1_ps(byteToChannel));
}

// The nearest-texel lookup of an image whose sides are powers of two (the
// demo's 128 x 128 images): u and v scaled, truncated toward zero, wrapped by
// masks, and the entry rebuilt from its bytes.
struct TexelLookup {
    const std::uint32_t* packedTexels = nullptr;
    float scaleU = 0.0f;
    float scaleV = 0.0f;
    std::int32_t pitch = 0;
    std::int32_t maskU = 0;
    std::int32_t maskV = 0;

    // The texel's r, g, b and 0 in the four lanes of a register.
    __m128 lanes(float u, float v) const {
        const std::int32_t x = truncateToInt32(u * scaleU);
        const std::int32_t y = truncateToInt32(v * scaleV);
        return texelLanes(
            packedTexels[static_cast<std::size_t>((y & maskV) * pitch + (x & maskU))]);
    }

    Color4 operator()(float u, float v) const {
        Color4 color;
        _mm_storeu_ps(&color.r, lanes(u, v));
        return color;
    }
};

// A material whose colour comes from an image, sampled at the nearest texel.
// The table has one extra column and one extra row repeating the opposite
// edges, so that it wraps around. Loading the image also makes the image's
// average colour the material's flat colour.
class Texture : public virtual Material {
public:
    // The colour starts as (1, 1, 1); a failed load leaves it so, prints one
    // line to stderr, and getColor(u, v) then answers with that colour.
    Texture(const Vector2& perturbation, const char* fileName, float ambient, float diffuse,
            float specular, float specularPower, float emission, float reflection,
            float transmission);
    ~Texture() override;

    using Material::getColor;
    // u and v are scaled to texels, truncated toward zero and wrapped around
    // the image in both directions, negative coordinates included.
    Color4 getColor(float u, float v) const override;

    // Linear index into the table (row y, column x at y * pitch + x); the
    // caller keeps it below getTexelCount().
    virtual Color4 getTexel(std::int32_t index) const;
    virtual std::uint32_t getWidth() const;
    virtual std::uint32_t getHeight() const;
    virtual std::uint32_t getTexelCount() const;
    virtual float getScaleU() const;
    virtual float getScaleV() const;
    virtual void setScaleU(float value);
    virtual void setScaleV(float value);
    virtual void setScale(float su, float sv);
    // True when the image was read. On failure nothing changes.
    virtual bool load(const char* fileName);

    // For callers that sample one texture many times without a virtual call:
    // true, with `lookup` filled, when getColor (u, v) is exactly that lookup
    // as long as the texture is not changed (an image with sides that are
    // powers of two); false otherwise.
    bool texelLookup(TexelLookup& lookup) const;

protected:
    // One entry per texel, the image's red, green and blue bytes from the
    // lowest up; the entry's colour is each byte x (1/255) in single precision,
    // rebuilt on every read. A quarter of the memory of the colours
    // themselves, so that the per-pixel lookups of a frame stay in cache.
    std::unique_ptr<std::uint32_t[]> texels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t texelCount = 0;
    std::uint32_t pitch = 0;
    float scaleU = 256.0f;
    float scaleV = 256.0f;

private:
    Color4 wrappedTexel(std::int32_t x, std::int32_t y) const;
    TexelLookup maskedLookup() const {
        return {texels.get(), scaleU, scaleV, static_cast<std::int32_t>(pitch), maskU, maskV};
    }

    // Set by load. Both sides powers of two (the 128 x 128 images of the demo)
    // wrap with a mask, any other size with a remainder; no table at all
    // leaves wrapByMask false too.
    bool wrapByMask = false;
    std::int32_t maskU = 0;
    std::int32_t maskV = 0;
};
