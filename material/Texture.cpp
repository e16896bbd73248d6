/*
 * Loads an image into a table of packed texels and answers colour queries from the nearest one.
 * Loading also computes the average colour and decides how lookups wrap: by mask when both sides
 * are powers of two, by remainder otherwise. Both paths scale the coordinates, truncate them and
 * rebuild the colour from the packed bytes. Without a table, queries return the flat colour.
 */
#include "material/Texture.h"

#include <bit>

#include "material/TexelIndex.h"
#include "material/TgaReader.h"

Texture::Texture(const Vector2& perturbation, const char* fileName, float ambient, float diffuse,
                 float specular, float specularPower, float emission, float reflection,
                 float transmission)
    : Material(perturbation, Color4{1.0f, 1.0f, 1.0f, 0.0f}, ambient, diffuse, specular,
               specularPower, emission, reflection, transmission) {
    Texture::load(fileName);
}

Texture::~Texture() = default;

Color4 Texture::getColor(float u, float v) const {
    // Only a successful load sets this flag, so the masked path needs no test for a missing table.
    if (wrapByMask) [[likely]] {
        return maskedLookup()(u, v);
    }
    // With a width and scale of 100, u = 1.25 gives 125 and wraps to column 25; u = -0.25 gives
    // -25 and wraps to column 75.
    return wrappedTexel(truncateToInt32(u * scaleU), truncateToInt32(v * scaleV));
}

bool Texture::texelLookup(TexelLookup& lookup) const {
    if (!wrapByMask) return false;
    // The copy holds a bare pointer and the current scales, so a later load leaves it dangling and
    // a later setScale does not reach it.
    lookup = maskedLookup();
    return true;
}

Color4 Texture::wrappedTexel(std::int32_t x, std::int32_t y) const {
    if (!texels) {
        return color;
    }
    return getTexel(static_cast<std::int32_t>(wrapIndex(y, height) * pitch + wrapIndex(x, width)));
}

Color4 Texture::getTexel(std::int32_t index) const {
    Color4 entry;
    // Writes four floats starting at r, so it relies on Color4 keeping its four components next to
    // each other in that order.
    _mm_storeu_ps(&entry.r, texelLanes(texels[index]));
    return entry;
}

std::uint32_t Texture::getWidth() const { return width; }
std::uint32_t Texture::getHeight() const { return height; }
std::uint32_t Texture::getTexelCount() const { return texelCount; }
float Texture::getScaleU() const { return scaleU; }
float Texture::getScaleV() const { return scaleV; }
void Texture::setScaleU(float value) { scaleU = value; }
void Texture::setScaleV(float value) { scaleV = value; }

void Texture::setScale(float su, float sv) {
    scaleU = su;
    scaleV = sv;
}

bool Texture::load(const char* fileName) {
    const std::string name = fileName != nullptr ? fileName : "";
    TgaPixels image;
    if (!readUsableImage(name, image, "using the material's flat colour")) {
        return false;
    }

    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    const std::uint32_t rowLength = w + 1;
    const std::uint32_t count = rowLength * (h + 1);
    // Filled as a local and moved into the member at the end, so the old image stays in place
    // until the new one is complete.
    auto table = std::make_unique<std::uint32_t[]>(count);

    // Rows in file order (bottom first), because the average is the mean of
    // the row means accumulated in single precision: the order of the sums
    // decides the last bits of the flat colour.
    const float inverseWidth = 1.0f / static_cast<float>(w);
    float totalR = 0.0f;
    float totalG = 0.0f;
    float totalB = 0.0f;
    for (std::uint32_t k = 0; k < h; ++k) {
        const std::uint32_t y = h - 1 - k;
        const std::uint8_t* pixel = image.row(y);
        std::uint32_t* entry = &table[std::size_t{y} * rowLength];
        float sumR = 0.0f;
        float sumG = 0.0f;
        float sumB = 0.0f;
        for (std::uint32_t x = 0; x < w; ++x, pixel += 3) {
            // The bytes arrive as blue, green, red and are packed with red lowest: 10, 20, 30
            // becomes 0x0A141E.
            entry[x] = std::uint32_t{pixel[2]} | std::uint32_t{pixel[1]} << 8 |
                       std::uint32_t{pixel[0]} << 16;
            sumR += static_cast<float>(pixel[2]) * byteToChannel;
            sumG += static_cast<float>(pixel[1]) * byteToChannel;
            sumB += static_cast<float>(pixel[0]) * byteToChannel;
        }
        totalR += sumR * inverseWidth;
        totalG += sumG * inverseWidth;
        totalB += sumB * inverseWidth;
    }
    const float inverseHeight = 1.0f / static_cast<float>(h);
    color.r = totalR * inverseHeight;
    color.g = totalG * inverseHeight;
    color.b = totalB * inverseHeight;

    // Needs row 0 and column 0 filled, so it follows the loop.
    repeatOppositeEdges(table.get(), w, h);

    texels = std::move(table);
    width = w;
    height = h;
    texelCount = count;
    pitch = rowLength;
    // Replaces any scale set before the load, so that 0 to 1 spans the image once.
    scaleU = static_cast<float>(w);
    scaleV = static_cast<float>(h);
    wrapByMask = std::has_single_bit(w) && std::has_single_bit(h);
    // For a side of 128 the mask is 127, and column -1 wraps to 127.
    maskU = static_cast<std::int32_t>(w - 1);
    maskV = static_cast<std::int32_t>(h - 1);
    return true;
}
