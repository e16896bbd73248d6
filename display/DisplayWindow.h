#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "display/BitmapFont.h"
#include "display/FrameRateMeter.h"
#include "kit/Clock.h"
#include "kit/Console.h"
#include "kit/Format.h"
#include "kit/KitSettings.h"
#include "kit/Surface.h"

// The program's window onto the screen. Between frames the surface stays
// locked and `pixels` points into it, so the renderer writes the picture in
// place; update() presents it and locks again for the next frame. The owner
// may instead point `pixels` at a picture of its own of the same size before
// update(), which then presents that one (while the renderer draws the next
// frame into the surface's memory or another picture).
class DisplayWindow {
public:
    explicit DisplayWindow(const ptc::KitSettings& kit = {});
    ~DisplayWindow();

    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;

    // A width or height of 0 lets the kit choose the size. Returns false only
    // when the kit failed (the error has been reported and the window is closed).
    bool open(const std::string& title, std::int32_t width, std::int32_t height);
    // Presents the last frame, then releases the console, format and surface.
    void close();
    // Presents the frame and returns whether a key press is pending. A window
    // that is not open has nothing to show and answers true, so that no frame
    // loop can spin on it.
    bool update();
    // Seconds since open.
    double time();
    // The frame-rate figure the text shows: frames presented per second of
    // wall-clock time, smoothed (see FrameRateMeter). Offscreen and in the
    // browser on the fixed clock it is the fixed clock's own, 1 / step (0 on
    // a still clock), so that those pictures repeat byte for byte.
    double frameRate() const;

    // Replaces the font; a file that cannot be used leaves an empty font,
    // which draws nothing. Always true.
    bool loadFont(const std::string& fileName);
    // Draws the text with the font at the cursor, adding the glyphs onto the
    // picture; a glyph that would cross the right edge starts a new line, one
    // that would cross the bottom goes back to row 0. Every byte is a glyph,
    // a line feed included; only the end of the text moves to the next line.
    void print(const char* text);

    bool isOpen;
    std::uint32_t width;
    std::uint32_t height;
    // 1 until the owner sets it, before the renderer reads it; the window never changes it.
    float gamma;
    // Null whenever the surface is not locked.
    std::uint32_t* pixels;
    std::unique_ptr<ptc::Console> console;
    std::unique_ptr<ptc::Format> format;
    std::unique_ptr<ptc::Surface> surface;
    std::unique_ptr<BitmapFont> font;  // null until loadFont
    std::int32_t cursorX;
    std::int32_t cursorY;
    std::unique_ptr<ptc::Clock> clock;
    bool showFrameRate;

private:
    void present();
    void releaseKitObjects();

    // The surface's own memory, as its last lock gave it.
    std::uint32_t* surfacePixels_ = nullptr;

    ptc::KitSettings kit_;
    // The steady clock of the presentations, whatever drives the animation.
    ptc::Clock presentClock_;
    FrameRateMeter rateMeter_;
    bool fixedFigure_;
};
