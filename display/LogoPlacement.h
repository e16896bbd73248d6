#pragma once

#include <cstdint>

class Image;

// Where the logo lands: its bottom-right pixel on the window's bottom-right
// pixel. A logo larger than the window is clipped to the window, keeping that
// corner, so nothing is ever drawn outside the picture.
struct LogoPlacement {
    std::uint32_t x = 0;  // first window column and row drawn into
    std::uint32_t y = 0;
    std::uint32_t sourceX = 0;  // first logo column and row drawn
    std::uint32_t sourceY = 0;
    std::uint32_t width = 0;  // size of the part drawn
    std::uint32_t height = 0;
};

LogoPlacement placeLogo(const Image& logo, std::uint32_t windowWidth, std::uint32_t windowHeight);

// Adds the placed logo onto the window's pixels with the saturating add.
void drawLogo(const Image& logo, const LogoPlacement& placement, std::uint32_t* windowPixels,
              std::uint32_t windowWidth);
