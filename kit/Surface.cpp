/*
 * Holds a zero-filled picture that is drawn into between lock() and unlock() and then handed to a
 * console by copy(). Calls out of that order throw DynamicError.
 */
#include "kit/Surface.h"

#include <string>

#include "kit/Console.h"
#include "kit/DynamicError.h"
#include "kit/KitSettings.h"

namespace ptc {

namespace {

// Returns the value so that it can run in the initializer list: both sides are checked before
// pixels_ is sized from them.
int checkedSide(int value, const char* name) {
    if (value <= 0 || value > maxSide) {
        throw DynamicError(std::string("invalid surface ") + name + " " + std::to_string(value));
    }
    return value;
}

}  // namespace

Surface::Surface(int width, int height, const Format& format)
    : width_(checkedSide(width, "width")),
      height_(checkedSide(height, "height")),
      format_(format),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

// The buffer is never resized, so each lock gives the same address and earlier drawing is kept.
std::uint32_t* Surface::lock() {
    if (locked_) {
        throw DynamicError("surface lock: the surface is already locked");
    }
    locked_ = true;
    return pixels_.data();
}

void Surface::unlock() {
    if (!locked_) {
        throw DynamicError("surface unlock: the surface is not locked");
    }
    locked_ = false;
}

void Surface::copy(Console& console) const {
    // The original kit forbids copying a locked surface; keeping the rule here
    // catches a caller that presents while still drawing.
    if (locked_) {
        throw DynamicError("surface copy: the surface is locked");
    }
    console.load(pixels_.data(), width_, height_, format_);
}

}  // namespace ptc
