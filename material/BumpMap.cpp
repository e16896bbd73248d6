/*
 * Turns a height image into two tables: one grey level per pixel, and the wrap-around differences
 * between neighbouring levels, scaled to perturbations. Loading first checks the file, then sets
 * the sizes and scales, allocates the tables, reads the pixels and finally derives the differences
 * from the finished grey levels. The two tables have different strides, width for the grey levels
 * and pitch for the perturbations, so an index into one does not fit the other.
 */
#include "material/BumpMap.h"

#include <string>

#include "material/TexelIndex.h"
#include "material/TgaReader.h"

namespace {

// Height difference (0 .. 255 grey levels) to perturbation: a full black to
// white step across two texels gives about 0.5.
constexpr float differenceToPerturbation = 0.002f;

}  // namespace

// The Material initialiser takes effect only when BumpMap is the most derived class; BumpedTexture
// builds the shared virtual base itself.
BumpMap::BumpMap(const char* fileName, const Color4& color, float ambient, float diffuse,
                 float specular, float specularPower, float emission, float reflection,
                 float transmission)
    : Material(Vector2{}, color, ambient, diffuse, specular, specularPower, emission, reflection,
               transmission) {
    BumpMap::load(fileName);
}

BumpMap::~BumpMap() = default;

Vector2 BumpMap::getPerturbation(float, float) const { return perturbation; }

Vector2 BumpMap::getEntry(std::int32_t index) const { return perturbations[index]; }
std::uint32_t BumpMap::getWidth() const { return width; }
std::uint32_t BumpMap::getHeight() const { return height; }
std::uint32_t BumpMap::getPitch() const { return pitch; }
std::uint32_t BumpMap::getEntryCount() const { return entryCount; }
float BumpMap::getScaleU() const { return scaleU; }
float BumpMap::getScaleV() const { return scaleV; }
void BumpMap::setScaleU(float value) { scaleU = value; }
void BumpMap::setScaleV(float value) { scaleV = value; }

void BumpMap::setScale(float su, float sv) {
    scaleU = su;
    scaleV = sv;
}

std::uint8_t BumpMap::getHeightAt(std::uint32_t x, std::uint32_t y) const {
    return heights[std::size_t{y} * width + x];
}

bool BumpMap::load(const char* fileName) {
    // Building a std::string from a null pointer is undefined, hence the test.
    const std::string name = fileName != nullptr ? fileName : "";
    TgaReader tga;
    TgaProblem problem = tga.open(name);
    // The type is checked before the tables are sized and the depth only after;
    // the size and the file length are checked before too, so that a corrupt
    // header never allocates more than the file could fill.
    if (problem == TgaProblem::None) {
        problem = tga.checkType();
    }
    if (problem == TgaProblem::None) {
        problem = tga.checkSize();
    }
    if (problem == TgaProblem::None) {
        problem = tga.checkPixelData();
    }
    if (problem != TgaProblem::None) {
        printUnusableImageNote(name, tga.describe(problem), "the surface stays flat");
        return false;
    }

    width = tga.header().width;
    height = tga.header().height;
    // One extra column and row hold the repeated edges: a 128 x 128 image gets pitch 129 and 129 *
    // 129 = 16641 entries.
    pitch = width + 1;
    entryCount = pitch * (height + 1);
    // A successful load replaces scales set earlier.
    scaleU = static_cast<float>(width);
    scaleV = static_cast<float>(height);
    perturbations = std::make_unique<Vector2[]>(entryCount);
    heights = std::make_unique<std::uint8_t[]>(std::size_t{width} * height);

    TgaPixels image;
    // readPixels also tests the depth, so an image of another depth fails here, with sizes and
    // scales already set.
    problem = tga.readPixels(image);
    if (problem != TgaProblem::None) {
        printUnusableImageNote(name, tga.describe(problem), "the surface stays flat");
        return false;
    }

    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = image.row(y);
        std::uint8_t* grey = &heights[std::size_t{y} * width];
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            // The sum is an int, so 3 * 255 = 765 does not overflow; the division rounds down, 61
            // / 3 giving 20.
            grey[x] = static_cast<std::uint8_t>((pixel[0] + pixel[1] + pixel[2]) / 3);
        }
    }
    fillPerturbations();
    return true;
}

void BumpMap::fillPerturbations() {
    auto heightAt = [this](std::uint32_t x, std::uint32_t y) {
        return static_cast<int>(getHeightAt(x, y));
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        // At row 0, y - 1 would wrap to a huge unsigned value, so the opposite edge is chosen
        // explicitly.
        const std::uint32_t up = y == 0 ? height - 1 : y - 1;
        const std::uint32_t down = y + 1 == height ? 0 : y + 1;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t left = x == 0 ? width - 1 : x - 1;
            const std::uint32_t right = x + 1 == width ? 0 : x + 1;
            Vector2& entry = perturbations[std::size_t{y} * pitch + x];
            // Positive where the image darkens to the right: 200 on the left and 50 on the right
            // give 150 * 0.002 = 0.3.
            entry.x = static_cast<float>(heightAt(left, y) - heightAt(right, y)) *
                      differenceToPerturbation;
            entry.y =
                static_cast<float>(heightAt(x, up) - heightAt(x, down)) * differenceToPerturbation;
        }
    }
    // Must follow the loops, since it copies the finished row 0 and column 0.
    repeatOppositeEdges(perturbations.get(), width, height);
}
