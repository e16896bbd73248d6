#include "display/DisplayWindow.h"

#include <exception>

#include "display/Blit.h"
#include "display/FrameRateText.h"
#include "kit/DynamicError.h"

DisplayWindow::DisplayWindow(const ptc::KitSettings& kit)
    : isOpen(false),
      width(0),
      height(0),
      // Left unset by design, but a defined value costs nothing and keeps a
      // renderer built too early from reading garbage.
      gamma(1.0f),
      pixels(nullptr),
      cursorX(0),
      cursorY(0),
      clock(std::make_unique<ptc::Clock>(kit.fixedClock)),
      showFrameRate(false),
      kit_(kit),
      fixedFigure_(kit.fixedClock.has_value() && kit.backend != ptc::Backend::Window) {}

DisplayWindow::~DisplayWindow() {
    if (isOpen) {
        // The last frame's presentation can still fail (the display went
        // away); a destructor must not throw, so the failure is reported.
        try {
            close();
        } catch (const ptc::DynamicError& error) {
            error.report();
        }
    }
    clock.reset();
    font.reset();
}

bool DisplayWindow::open(const std::string& title, std::int32_t requestedWidth,
                         std::int32_t requestedHeight) {
    if (isOpen) {
        close();
    }
    try {
        console = ptc::createConsole(kit_);
        format = std::make_unique<ptc::Format>(32, 0xff0000u, 0xff00u, 0xffu, 0u);
        if (requestedWidth != 0 && requestedHeight != 0) {
            console->open(title, requestedWidth, requestedHeight, *format, 0);
        } else {
            console->open(title, *format, 0);
        }
        surface = std::make_unique<ptc::Surface>(console->width(), console->height(), *format);
        width = static_cast<std::uint32_t>(surface->width());
        height = static_cast<std::uint32_t>(surface->height());
    } catch (const ptc::DynamicError& error) {
        error.report();
        // Nothing later can work without a console and a surface, so the
        // window stays closed and the caller decides how to end.
        releaseKitObjects();
        width = 0;
        height = 0;
        return false;
    }
    clock->start();
    if (pixels == nullptr) {
        pixels = surfacePixels_ = surface->lock();
    }
    isOpen = true;
    return true;
}

void DisplayWindow::present() {
    const std::uint32_t* const shown = pixels;
    surface->unlock();
    // Cleared before the kit can fail: a copy or update that throws must not
    // leave an unlocked surface that a later close would unlock again.
    pixels = nullptr;
    if (shown == surfacePixels_) {
        surface->copy(*console);
    } else {
        console->load(shown, static_cast<int>(width), static_cast<int>(height), *format);
    }
    console->update();
}

void DisplayWindow::close() {
    // A last presentation that fails still leaves the window closed and the
    // kit objects released; the failure is passed on afterwards.
    std::exception_ptr failure;
    if (pixels != nullptr) {
        try {
            present();
        } catch (const ptc::DynamicError&) {
            failure = std::current_exception();
        }
    }
    if (console) {
        console->close();
    }
    releaseKitObjects();
    isOpen = false;
    if (failure) std::rethrow_exception(failure);
}

void DisplayWindow::releaseKitObjects() {
    console.reset();
    format.reset();
    surface.reset();
    pixels = nullptr;
    surfacePixels_ = nullptr;
}

bool DisplayWindow::update() {
    if (!isOpen) {
        return true;
    }
    rateMeter_.presented(presentClock_.time());
    if (showFrameRate && pixels != nullptr) {
        const std::string text =
            fixedFigure_ ? frameRateText(clock->delta()) : frameRateTextOf(rateMeter_.rate());
        cursorX = 0;
        cursorY = 0;
        print(text.c_str());
    }
    if (pixels != nullptr) {
        present();
    }
    const bool keyPending = console->key();
    if (pixels == nullptr) {
        pixels = surfacePixels_ = surface->lock();
    }
    return keyPending;
}

double DisplayWindow::time() { return clock->time(); }

double DisplayWindow::frameRate() const {
    if (fixedFigure_) {
        const double step = kit_.fixedClock->step;
        return step > 0.0 ? 1.0 / step : 0.0;
    }
    return rateMeter_.rate();
}

bool DisplayWindow::loadFont(const std::string& fileName) {
    font.reset();
    font = std::make_unique<BitmapFont>(fileName);
    return true;
}

void DisplayWindow::print(const char* text) {
    if (!font || text == nullptr) {
        return;
    }
    const std::int64_t glyphWidth = font->glyphWidth;
    const std::int64_t glyphHeight = font->glyphHeight;
    // A glyph larger than the window cannot be placed inside it; it is skipped
    // but still moves the cursor, so the text keeps its shape.
    const bool glyphsFit = font->glyphWidth <= width && font->glyphHeight <= height;
    // Signed 64-bit sums: a cursor that a caller set negative wraps like one
    // past the edge instead of pointing outside the picture.
    std::int64_t x = cursorX;
    std::int64_t y = cursorY;
    for (const char* c = text; *c != '\0'; ++c) {
        if (x < 0 || x + glyphWidth > std::int64_t{width}) {
            x = 0;
            y += glyphHeight;
        }
        if (y < 0 || y + glyphHeight > std::int64_t{height}) {
            y = 0;
        }
        if (glyphsFit && pixels != nullptr) {
            blit(pixels + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x),
                 font->glyph(static_cast<unsigned char>(*c)), width, font->glyphWidth,
                 font->glyphHeight, BlitAddSaturate);
        }
        x += glyphWidth;
    }
    // C++20 conversions wrap, so even an absurd cursor stays defined.
    cursorY = static_cast<std::int32_t>(y + glyphHeight);
    cursorX = 0;
}
