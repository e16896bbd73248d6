#pragma once

#include <cstdint>
#include <vector>

namespace ptc {

// What consoles showed, kept outside of them: a console is deleted when its
// window closes, and the frame it showed last is often what a caller wants.
class PresentationLog {
public:
    std::uint64_t opens = 0;
    std::uint64_t closes = 0;
    std::uint64_t presents = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    std::vector<std::uint32_t> lastFrame;  // lastWidth x lastHeight, rows top to bottom
};

}  // namespace ptc
