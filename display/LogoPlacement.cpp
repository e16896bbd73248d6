/*
 * Places a logo in the bottom right corner of a window and adds it onto the picture. placeLogo
 * solves each axis separately with alignToEnd, and drawLogo uses the resulting offsets to draw the
 * logo whole or, if clipped, row by row.
 */
#include "display/LogoPlacement.h"

#include <cstddef>

#include "display/Blit.h"
#include "display/Image.h"

namespace {

struct Span {
    std::uint32_t target;
    std::uint32_t source;
    std::uint32_t length;
};

// One axis: end-aligned, clipped at the start when the logo is the longer.
Span alignToEnd(std::uint32_t logo, std::uint32_t window) {
    // A logo of 100 in a window of 640 gives target 540, source 0, length 100; in a window of 60
    // it gives target 0, source 40, length 60.
    if (logo <= window) {
        return {window - logo, 0, logo};
    }
    return {0, logo - window, window};
}

}  // namespace

LogoPlacement placeLogo(const Image& logo, std::uint32_t windowWidth, std::uint32_t windowHeight) {
    const Span across = alignToEnd(logo.width, windowWidth);
    const Span down = alignToEnd(logo.height, windowHeight);
    return {across.target, down.target, across.source, down.source, across.length, down.length};
}

// The placement must have been computed for this same logo and window, since nothing is clipped
// here.
void drawLogo(const Image& logo, const LogoPlacement& placement, std::uint32_t* windowPixels,
              std::uint32_t windowWidth) {
    if (windowPixels == nullptr || placement.width == 0 || placement.height == 0) {
        return;
    }
    std::uint32_t* target = windowPixels + std::size_t{placement.y} * windowWidth + placement.x;
    if (placement.width == logo.width && placement.height == logo.height) {
        blit(target, logo.pixels.data(), windowWidth, logo.width, logo.height, BlitAddSaturate);
        return;
    }
    // A clipped logo's rows are no longer packed, so each row is its own rectangle.
    for (std::uint32_t row = 0; row < placement.height; ++row) {
        const std::uint32_t* source = logo.pixels.data() +
                                      std::size_t{placement.sourceY + row} * logo.width +
                                      placement.sourceX;
        blit(target + std::size_t{row} * windowWidth, source, windowWidth, placement.width, 1,
             BlitAddSaturate);
    }
}
