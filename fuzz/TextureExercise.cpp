#include "fuzz/TextureExercise.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fuzz/CheckList.h"
#include "fuzz/NoteCapture.h"
#include "material/BumpedTexture.h"
#include "material/TexelIndex.h"
#include "material/Texture.h"

namespace {

// Texel coordinates a degenerate ray can produce: beyond the int range,
// infinite, not a number, and the smallest fractions either side of zero.
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float extremes[] = {std::numeric_limits<float>::quiet_NaN(),
                              inf,
                              -inf,
                              3.4e38f,
                              -3.4e38f,
                              2147483648.0f,
                              -2147483648.0f,
                              2147483520.0f,
                              -2147483520.0f,
                              1e10f,
                              -1e10f,
                              16777217.0f,
                              -0.5f,
                              -1.5f,
                              1e-45f,
                              -1e-45f,
                              0.0f,
                              -0.0f};

bool sameColor(const Color4& a, const Color4& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool isChannel(float value) { return value >= 0.0f && value <= 1.0f; }

// Samples a loaded texture both ways the renderer reaches it: getColor, and
// the lookup the frame's output pass takes over for images whose sides are
// powers of two.
class TextureProbe {
public:
    TextureProbe(const Texture& texture, CheckList& checks)
        : texture_(texture),
          checks_(checks),
          width_(texture.getWidth()),
          height_(texture.getHeight()) {
        refresh();
    }

    // The lookup copies the scale, so it is taken again after every change.
    void refresh() {
        hasLookup_ = texture_.texelLookup(lookup_);
        checks_.expect(hasLookup_ == (std::has_single_bit(width_) && std::has_single_bit(height_)),
                       "the direct lookup is offered for the wrong image sizes");
    }

    // Both must answer the texel at the wrapped, truncated scaled coordinates.
    void sample(float u, float v) {
        const std::int32_t x = truncateToInt32(u * texture_.getScaleU());
        const std::int32_t y = truncateToInt32(v * texture_.getScaleV());
        const std::uint32_t index = wrapIndex(y, height_) * (width_ + 1) + wrapIndex(x, width_);
        const Color4 expected = texture_.getTexel(static_cast<std::int32_t>(index));
        const bool viaColor = sameColor(texture_.getColor(u, v), expected);
        const bool viaLookup = !hasLookup_ || sameColor(lookup_(u, v), expected);
        if (!viaColor || !viaLookup) {
            checks_.fail(std::string(viaColor ? "the direct lookup" : "getColor") + " at (" +
                         std::to_string(u) + ", " + std::to_string(v) +
                         ") is not the wrapped texel (" + std::to_string(x) + ", " +
                         std::to_string(y) + ")");
        }
    }

    // Every texel once, at the scale the image sets.
    void sampleEveryTexel(float stepU, float stepV) {
        for (std::int64_t y = 0; y < height_; ++y) {
            for (std::int64_t x = 0; x < width_; ++x) {
                sample(coordinate(x, stepU), coordinate(y, stepV));
            }
        }
    }

    // A row just above and one just below the image, from one image width
    // before it to two after it, the same for columns, then the extreme
    // coordinates in every pairing. Columns and rows wrap independently, so
    // these reach every way a coordinate can wrap without sampling every
    // texel at every scale.
    void sampleAround(float stepU, float stepV) {
        const std::int64_t w = width_;
        const std::int64_t h = height_;
        for (const std::int64_t y : {std::int64_t{-1}, h}) {
            for (std::int64_t x = -w - 1; x <= 2 * w + 1; ++x) {
                sample(coordinate(x, stepU), coordinate(y, stepV));
            }
        }
        for (const std::int64_t x : {std::int64_t{-1}, w}) {
            for (std::int64_t y = -h - 1; y <= 2 * h + 1; ++y) {
                sample(coordinate(x, stepU), coordinate(y, stepV));
            }
        }
        for (const float u : extremes) {
            for (const float v : extremes) {
                sample(u, v);
            }
            sample(u, 0.5f * stepV);
            sample(0.5f * stepU, u);
        }
    }

private:
    // A point inside texel n (a quarter in, so truncation toward zero picks
    // the neighbour for negative n, as it does for the renderer).
    static float coordinate(std::int64_t n, float step) {
        return (static_cast<float>(n) + 0.25f) * step;
    }

    const Texture& texture_;
    CheckList& checks_;
    std::uint32_t width_;
    std::uint32_t height_;
    TexelLookup lookup_;
    bool hasLookup_ = false;
};

void checkTable(const Texture& texture, CheckList& checks) {
    const std::uint32_t w = texture.getWidth();
    const std::uint32_t h = texture.getHeight();
    const std::uint32_t pitch = w + 1;
    if (!checks.expect(texture.getTexelCount() == pitch * (h + 1),
                       "the texel count is not (width + 1) x (height + 1)")) {
        return;
    }
    checks.expect(texture.getScaleU() == static_cast<float>(w) &&
                      texture.getScaleV() == static_cast<float>(h),
                  "the scale set by load is not the image size");
    for (std::uint32_t i = 0; i < texture.getTexelCount(); ++i) {
        const Color4 t = texture.getTexel(static_cast<std::int32_t>(i));
        if (!(isChannel(t.r) && isChannel(t.g) && isChannel(t.b) && t.a == 0.0f)) {
            checks.fail("texel " + std::to_string(i) + " is not a colour of bytes");
            return;
        }
    }
    auto at = [&](std::uint32_t x, std::uint32_t y) {
        return texture.getTexel(static_cast<std::int32_t>(y * pitch + x));
    };
    for (std::uint32_t x = 0; x <= w; ++x) {
        checks.expect(sameColor(at(x, h), at(x == w ? 0 : x, 0)),
                      "the extra row does not repeat row 0");
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        checks.expect(sameColor(at(w, y), at(0, y)), "the extra column does not repeat column 0");
    }
    const Color4 average = texture.getColor();
    checks.expect(isChannel(average.r) && isChannel(average.g) && isChannel(average.b),
                  "the average colour is not a colour");
}

void checkUnloaded(const Texture& texture, CheckList& checks) {
    checks.expect(texture.getWidth() == 0 && texture.getHeight() == 0 &&
                      texture.getTexelCount() == 0 && texture.getScaleU() == 256.0f &&
                      texture.getScaleV() == 256.0f,
                  "a failed load changed the texture");
    const Color4 white{1.0f, 1.0f, 1.0f, 0.0f};
    for (const float u : extremes) {
        checks.expect(sameColor(texture.getColor(u, -u), white),
                      "a texture without an image must answer its flat colour");
    }
}

}  // namespace

std::string exerciseTexture(const std::string& fileName) {
    CheckList checks;
    NoteCapture notes;

    Texture texture(Vector2{}, "", 0.2f, 0.8f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    notes.clear();
    const bool loaded = texture.load(fileName.c_str());
    notes.checkLoadNote(loaded, fileName, checks);
    if (!loaded) {
        checkUnloaded(texture, checks);
        return checks.firstFailure();
    }
    checkTable(texture, checks);

    TextureProbe probe(texture, checks);
    const float w = static_cast<float>(texture.getWidth());
    const float h = static_cast<float>(texture.getHeight());
    // The scale load sets (u and v from 0 to 1 cover the image once), one
    // texel per unit as the demo's walls use, and a scale that walks the
    // image backwards.
    probe.sampleEveryTexel(1.0f / w, 1.0f / h);
    probe.sampleAround(1.0f / w, 1.0f / h);
    texture.setScale(1.0f, 1.0f);
    probe.refresh();
    probe.sampleAround(1.0f, 1.0f);
    texture.setScale(-3.0f, 256.0f);
    probe.refresh();
    probe.sampleAround(1.0f, 1.0f);

    // As the colour image of a bumped texture (the same file as its height
    // image) it must sample exactly as alone.
    notes.clear();
    BumpedTexture bumped(fileName.c_str(), fileName.c_str(), 0.2f, 0.8f, 0.0f, 1.0f, 0.0f, 0.0f,
                         0.0f);
    checks.expect(notes.lines() == 0,
                  "a file that loads as a texture must load as a height image too");
    texture.setScale(1.0f, 1.0f);
    bumped.Texture::setScale(1.0f, 1.0f);
    TextureProbe bumpedProbe(bumped, checks);
    for (const float u : extremes) {
        bumpedProbe.sample(u, 2.5f);
        bumpedProbe.sample(-7.75f, u);
        for (const float v : {-1.25f, 0.0f, 3.5f, 1e6f}) {
            checks.expect(sameColor(bumped.getColor(u, v), texture.getColor(u, v)) &&
                              sameColor(bumped.getColor(v, u), texture.getColor(v, u)),
                          "a bumped texture samples its colour image differently");
        }
    }
    checks.expect(sameColor(bumped.getColor(), texture.getColor()),
                  "a bumped texture has another average colour");
    return checks.firstFailure();
}
