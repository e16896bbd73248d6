#pragma once

#include <cstdint>
#include <vector>

#include "kit/Format.h"

namespace ptc {

class Console;

// An off-screen picture the program draws into while it is locked; copying it
// to a console makes it the console's contents.
class Surface {
public:
    Surface(int width, int height, const Format& format);

    int width() const { return width_; }
    int height() const { return height_; }

    // Address of pixel (0, 0); rows are packed at width() x 4 bytes.
    std::uint32_t* lock();
    void unlock();
    bool locked() const { return locked_; }

    void copy(Console& console) const;

private:
    int width_;
    int height_;
    Format format_;
    std::vector<std::uint32_t> pixels_;
    bool locked_ = false;
};

}  // namespace ptc
