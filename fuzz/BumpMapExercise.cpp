/*
 * Loads one file as a height image and checks the resulting perturbation table against the heights
 * it came from. The load comes first, then its printed note and the agreement of the sizes; after
 * that a loaded image has its entries recomputed, while a refused one that still set sizes must
 * hold only zeros. All steps report to one CheckList, whose first failure is the result.
 */
#include "fuzz/BumpMapExercise.h"

#include <cstdint>
#include <limits>

#include "fuzz/CheckList.h"
#include "fuzz/NoteCapture.h"
#include "material/BumpMap.h"

namespace {

// The same constant the table is built with, so that the products match bit for bit.
constexpr float differenceToPerturbation = 0.002f;

// Compares exactly, without a tolerance, so the expected value must be computed with the same
// float operations as the stored one.
bool sameEntry(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }

void checkEntries(const BumpMap& bump, CheckList& checks) {
    const std::uint32_t w = bump.getWidth();
    const std::uint32_t h = bump.getHeight();
    const std::uint32_t pitch = bump.getPitch();
    auto entry = [&](std::uint32_t x, std::uint32_t y) {
        // A table row is one pitch long, which is the width plus the extra column, so x may equal
        // w here.
        return bump.getEntry(static_cast<std::int32_t>(y * pitch + x));
    };
    auto heightAt = [&](std::uint32_t x, std::uint32_t y) {
        return static_cast<int>(bump.getHeightAt(x, y));
    };
    for (std::uint32_t y = 0; y < h; ++y) {
        // Neighbours wrap round the edges: in a row 4 wide, x = 0 has left 3 and right 1. With a
        // single row or column both neighbours are the point itself and the difference is 0.
        const std::uint32_t up = y == 0 ? h - 1 : y - 1;
        const std::uint32_t down = y + 1 == h ? 0 : y + 1;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t left = x == 0 ? w - 1 : x - 1;
            const std::uint32_t right = x + 1 == w ? 0 : x + 1;
            // Left minus right and up minus down: heights 200 on the left and 50 on the right give
            // 150 * 0.002, about 0.3.
            const Vector2 expected{
                static_cast<float>(heightAt(left, y) - heightAt(right, y)) *
                    differenceToPerturbation,
                static_cast<float>(heightAt(x, up) - heightAt(x, down)) * differenceToPerturbation};
            if (!sameEntry(entry(x, y), expected)) {
                checks.fail("entry (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is not the wrapped height difference");
                return;
            }
        }
    }
    // Runs to w inclusive, so that the corner entry (w, h) is compared with entry (0, 0) too.
    for (std::uint32_t x = 0; x <= w; ++x) {
        checks.expect(sameEntry(entry(x, h), entry(x == w ? 0 : x, 0)),
                      "the extra row does not repeat row 0");
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        checks.expect(sameEntry(entry(w, y), entry(0, y)),
                      "the extra column does not repeat column 0");
    }
}

// A type-2 file of another depth: sizes set, both tables there and all zero.
void checkEmptyTables(const BumpMap& bump, CheckList& checks) {
    for (std::uint32_t i = 0; i < bump.getEntryCount(); ++i) {
        if (!checks.expect(sameEntry(bump.getEntry(static_cast<std::int32_t>(i)), Vector2{}),
                           "a refused image left a non-zero perturbation")) {
            return;
        }
    }
    for (std::uint32_t y = 0; y < bump.getHeight(); ++y) {
        for (std::uint32_t x = 0; x < bump.getWidth(); ++x) {
            if (!checks.expect(bump.getHeightAt(x, y) == 0, "a refused image left a height")) {
                return;
            }
        }
    }
}

}  // namespace

std::string exerciseBumpMap(const std::string& fileName) {
    CheckList checks;
    NoteCapture notes;

    BumpMap bump("", Color4{0.5f, 0.5f, 0.5f, 0.0f}, 0.2f, 0.8f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    // Drops whatever the constructor printed, so that the note check below counts only the lines
    // of this load.
    notes.clear();
    const bool loaded = bump.load(fileName.c_str());
    notes.checkLoadNote(loaded, fileName, checks);

    const std::uint32_t w = bump.getWidth();
    const std::uint32_t h = bump.getHeight();
    const bool sized = w > 0 && h > 0;
    checks.expect(sized || (w == 0 && h == 0 && bump.getEntryCount() == 0),
                  "a height image with one side 0");
    if (sized) {
        // An image of 5 x 4 needs a pitch of 6, 30 entries and scales of 5 and 4.
        checks.expect(bump.getPitch() == w + 1 && bump.getEntryCount() == (w + 1) * (h + 1) &&
                          bump.getScaleU() == static_cast<float>(w) &&
                          bump.getScaleV() == static_cast<float>(h),
                      "sizes, tables and scales do not agree");
        if (loaded) {
            checkEntries(bump, checks);
        } else {
            checkEmptyTables(bump, checks);
        }
    } else {
        checks.expect(!loaded && bump.getScaleU() == 1.0f && bump.getScaleV() == 1.0f,
                      "an image that was not read changed the scales");
    }

    // Shading asks for the stored perturbation, whatever the tables hold.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float u : {0.0f, -1.5f, 1e9f, nan}) {
        checks.expect(sameEntry(bump.getPerturbation(u, -u), Vector2{}),
                      "getPerturbation is not the stored (0, 0)");
    }
    return checks.firstFailure();
}
