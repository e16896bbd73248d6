/*
 * Checks logo drawing against a second, simpler calculation of every pixel. The image is loaded
 * once and then placed into each picture size in turn. A placement is first tested for staying
 * within both rectangles, because drawing and comparing index by it. Only then is a patterned
 * background filled, the logo drawn on it, and each pixel recomputed from the background and the
 * logo.
 */
#include "fuzz/LogoExercise.h"

#include <cstdint>
#include <vector>

#include "display/Image.h"
#include "display/LogoPlacement.h"
#include "fuzz/CheckList.h"
#include "fuzz/NoteCapture.h"

namespace {

struct PictureSize {
    std::uint32_t width;
    std::uint32_t height;
};

// From a single pixel to wider and taller than most logos, each shape
// clipping a different side; the real 256 x 64 logo fits the last one whole.
constexpr PictureSize pictureSizes[] = {{1, 1},   {3, 2},   {17, 9},  {2, 70},
                                        {64, 48}, {300, 5}, {257, 65}};

// Adds the four bytes separately and caps each at 0xff, so no carry reaches the next one: 0x80 +
// 0x90 = 0x110 becomes 0xff.
std::uint32_t addSaturate(std::uint32_t d, std::uint32_t s) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((d >> shift) & 0xffu) + ((s >> shift) & 0xffu);
        result |= (sum > 0xffu ? 0xffu : sum) << shift;
    }
    return result;
}

// A background whose every pixel differs from its neighbours, so that a
// pixel drawn one place off shows.
std::uint32_t background(std::uint32_t x, std::uint32_t y) {
    // Neighbours differ by 37 across and 101 down, modulo 256, and neither step is 0. Pixel (1, 1)
    // has level 138, which gives 0x8a8a8a with a zero top byte.
    return ((x * 37u + y * 101u) & 0xffu) * 0x010101u;
}

void checkLoadedImage(const Image& logo, bool loaded, CheckList& checks) {
    // Holds for a failed load too, where the sides must be 0 and the array therefore empty.
    checks.expect(logo.pixels.size() == std::size_t{logo.width} * logo.height,
                  "the pixel array does not hold width x height pixels");
    if (!loaded) {
        checks.expect(logo.width == 0 && logo.height == 0, "a failed load left a non-empty image");
    }
    for (const std::uint32_t word : logo.pixels) {
        if (!checks.expect((word >> 24) == 0, "a logo pixel has a non-zero top byte")) {
            return;
        }
    }
}

void checkPicture(const Image& logo, PictureSize size, CheckList& checks) {
    const LogoPlacement at = placeLogo(logo, size.width, size.height);
    // The sums are made in 64 bits, since a huge offset could wrap in 32 bits and appear to fit.
    const bool inside = std::uint64_t{at.x} + at.width <= size.width &&
                        std::uint64_t{at.y} + at.height <= size.height &&
                        std::uint64_t{at.sourceX} + at.width <= logo.width &&
                        std::uint64_t{at.sourceY} + at.height <= logo.height;
    if (!checks.expect(inside, "the placement reaches outside the picture or the logo")) {
        return;
    }
    // The bottom-right corners meet whenever anything is drawn.
    if (at.width > 0 && at.height > 0) {
        // A 256 x 64 logo filling a 64 x 48 picture must start at logo pixel (192, 16); a 17 x 9
        // logo drawn whole there must start at picture pixel (47, 39).
        checks.expect(at.x + at.width == size.width && at.y + at.height == size.height &&
                          at.sourceX + at.width == logo.width &&
                          at.sourceY + at.height == logo.height,
                      "the logo's bottom-right pixel is not on the picture's");
    }

    std::vector<std::uint32_t> picture(std::size_t{size.width} * size.height);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            picture[std::size_t{y} * size.width + x] = background(x, y);
        }
    }
    drawLogo(logo, at, picture.data(), size.width);
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            std::uint32_t expected = background(x, y);
            // Inside the rectangle the offset from its corner is carried over to the logo;
            // everywhere else the background must be untouched.
            if (x >= at.x && x < at.x + at.width && y >= at.y && y < at.y + at.height) {
                const std::uint32_t logoX = at.sourceX + (x - at.x);
                const std::uint32_t logoY = at.sourceY + (y - at.y);
                expected =
                    addSaturate(expected, logo.pixels[std::size_t{logoY} * logo.width + logoX]);
            }
            if (picture[std::size_t{y} * size.width + x] != expected) {
                checks.fail("picture " + std::to_string(size.width) + "x" +
                            std::to_string(size.height) + ": pixel (" + std::to_string(x) + ", " +
                            std::to_string(y) + ") is not what the placement says");
                return;
            }
        }
    }
    // No picture to draw into (the surface is unlocked): nothing happens.
    drawLogo(logo, at, nullptr, size.width);
}

}  // namespace

std::string exerciseLogo(const std::string& fileName) {
    CheckList checks;
    NoteCapture notes;

    Image logo("");
    const bool loaded = logo.load(fileName);
    notes.checkLoadNote(loaded, fileName, checks);
    checkLoadedImage(logo, loaded, checks);
    for (const PictureSize size : pictureSizes) {
        // Runs after a failed load as well: an empty logo allows only an empty placement, so the
        // whole picture must stay background.
        checkPicture(logo, size, checks);
    }
    return checks.firstFailure();
}
