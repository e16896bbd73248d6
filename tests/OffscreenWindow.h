#pragma once

#include <cstdint>

#include "display/DisplayWindow.h"
#include "tests/OffscreenKit.h"

// An open window on the offscreen kit, as the renderer expects it: gamma set
// before the renderer is built.
struct OffscreenWindow {
    OffscreenWindow(std::int32_t width, std::int32_t height, float gamma = 1.0f)
        : window(offscreenKit()) {
        window.open("test", width, height);
        window.gamma = gamma;
    }
    DisplayWindow window;
};
