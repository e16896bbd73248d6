#include "kit/WindowConsole.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kit/DynamicError.h"
#include "kit/KeyNames.h"
#include "kit/PictureFit.h"

namespace ptc {

namespace {

// What a user without a display can do instead.
constexpr const char* headlessHint = "; --headless renders offscreen without one";

[[noreturn]] void throwSdlError(const char* operation) {
    throw DynamicError(std::string(operation) + ": " + SDL_GetError());
}

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// SDL falls back to drivers that show nothing ("offscreen", "dummy") when no
// display can be reached. A window nobody can see would run forever, so those
// count as a missing display unless the user asked for one by name.
bool invisibleDriver(const char* name) {
    return name != nullptr &&
           (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

// SDL's name for a key in the kit's form (kit/KeyNames.h): lower case, one
// word ("Left Shift" and "Right Shift" are both "shift", "Keypad 1" is
// "keypad_1"). SDL's own names of the known keys are already these, in
// upper case.
KeyName keyName(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyName("shift");
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyName("ctrl");
    case SDLK_LALT:
    case SDLK_RALT: return KeyName("alt");
    case SDLK_LGUI:
    case SDLK_RGUI: return KeyName("super");
    case SDLK_MODE: return KeyName("altgr");
    default: break;
    }
    char name[KeyName::capacity + 1] = {};
    const char* sdlName = SDL_GetKeyName(key);
    std::size_t length = 0;
    for (; sdlName[length] != '\0' && length < KeyName::capacity; ++length) {
        const unsigned char c = static_cast<unsigned char>(sdlName[length]);
        name[length] = c == ' ' ? '_' : static_cast<char>(std::tolower(c));
    }
    return KeyName(std::string_view(name, length));
}

}  // namespace

WindowConsole::WindowConsole(const KitSettings& settings) : Console(settings) {}

WindowConsole::~WindowConsole() {
    // Here rather than in the base, while this backend's own members still exist.
    close();
}

void WindowConsole::openBackend(const std::string& title, int width, int height) {
    startVideo();
    keyPending_ = false;
    try {
        createWindow(title, width, height);
        createPresentation(width, height);
    } catch (...) {
        release();
        throw;
    }
}

void WindowConsole::startVideo() {
    const bool driverChosen = environmentSet("SDL_VIDEODRIVER");
    if (!driverChosen && !environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY")) {
        throw DynamicError("cannot open a window: no display available (DISPLAY is not set)" +
                           std::string(headlessHint));
    }
    // With only an X display named, only X is tried: SDL would go on to
    // Wayland, whose library prints its own complaint before ours.
    if (!driverChosen && !environmentSet("WAYLAND_DISPLAY")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw DynamicError(std::string("cannot open a window: ") + SDL_GetError() + headlessHint);
    }
    videoStarted_ = true;
    if (!driverChosen && invisibleDriver(SDL_GetCurrentVideoDriver())) {
        release();
        throw DynamicError("cannot open a window: no display available" +
                           std::string(headlessHint));
    }
}

void WindowConsole::createWindow(const std::string& title, int width, int height) {
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings().fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // A picture larger than the screen's free area gets a window that
    // fits in it, showing the picture scaled down.
    int windowWidth = width;
    int windowHeight = height;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    SDL_Rect usable;
    if (!settings().fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        usable.h > 0 && (width > usable.w || height > usable.h)) {
        const double scale =
            std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
        windowWidth = std::max(1, static_cast<int>(width * scale));
        windowHeight = std::max(1, static_cast<int>(height * scale));
        x = usable.x + (usable.w - windowWidth) / 2;
        y = usable.y + (usable.h - windowHeight) / 2;
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, windowWidth, windowHeight, flags);
    if (window_ == nullptr) {
        throwSdlError("cannot create the window");
    }
    if (windowWidth != width || windowHeight != height) {
        std::fprintf(stderr,
                     "kestonia: the %dx%d picture is larger than the screen: shown scaled "
                     "to %dx%d\n",
                     width, height, windowWidth, windowHeight);
    } else {
        // The frame the desktop adds is known only once it has framed
        // the window; with it the window must still fit.
        fitPending_ = !settings().fullscreen;
    }
}

void WindowConsole::createPresentation(int width, int height) {
    if (!settings().fullscreen && !settings().vsync) {
        // Shown one to one: no renderer, the frame goes into the window's
        // surface, and that straight to the display. Otherwise SDL may put a
        // texture and a renderer behind the surface, which without a
        // graphics card means software OpenGL, and several extra copies.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window_) == nullptr) {
            throwSdlError("cannot draw into the window");
        }
        return;
    }
    // No vertical sync unless asked for: the demo shows how fast frames
    // can be made, and the display's refresh rate would cap that number.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, settings().vsync ? "1" : "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer_ = SDL_CreateRenderer(window_, -1, settings().vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (renderer_ == nullptr) {
        throwSdlError("cannot create a renderer for the window");
    }
    // The logical size keeps the picture's aspect when a full screen scales it.
    if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) {
        throwSdlError("cannot set the window's picture size");
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (texture_ == nullptr) {
        throwSdlError("cannot create the window's texture");
    }
}

void WindowConsole::presentBackend(const std::uint32_t* frame, int width, int height) {
    if (renderer_ != nullptr) {
        presentScaled(frame, width);
    } else {
        presentToSurface(frame, width, height);
    }
    // Pumping here too keeps the window responsive to the desktop between key queries.
    pumpEvents();
}

void WindowConsole::presentToSurface(const std::uint32_t* frame, int width, int height) {
    // Asked again every frame: the desktop may have resized the window.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        throwSdlError("cannot draw into the window");
    }
    if (surface->w != width || surface->h != height) {
        presentFitted(frame, width, height, surface);
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        throwSdlError("cannot draw into the window");
    }
    const int converted =
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, frame, width * 4,
                          surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (converted != 0 || SDL_UpdateWindowSurface(window_) != 0) {
        throwSdlError("cannot update the window");
    }
}

void WindowConsole::presentFitted(const std::uint32_t* frame, int width, int height,
                                  SDL_Surface* surface) {
    // The picture keeps its size and aspect, scaled to fit, centred on black;
    // at a whole multiple each pixel becomes a square of pixels, otherwise
    // the scaling is linear. The surface is in the display's own pixels.
    const PictureFit fit = fitPicture(width, height, surface->w, surface->h);
    if (fit.width == 0) return;  // a window with no area shows nothing
    SDL_Rect target{fit.x, fit.y, fit.width, fit.height};
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(frame), width, height, 32, width * 4, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) {
        throwSdlError("cannot draw into the window");
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    int drawn = 0;
    if (surface->format->format != SDL_PIXELFORMAT_RGB888) {
        drawn = SDL_BlitScaled(source, nullptr, surface, &target);
    } else if (fit.nearest) {
        drawn = SDL_SoftStretch(source, nullptr, surface, &target);
    } else {
        drawn = SDL_SoftStretchLinear(source, nullptr, surface, &target);
    }
    SDL_FreeSurface(source);
    if (drawn != 0 || SDL_UpdateWindowSurface(window_) != 0) {
        throwSdlError("cannot update the window");
    }
}

void WindowConsole::setFullscreen(bool on) {
    if (window_ == nullptr) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool WindowConsole::fullscreen() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowConsole::presentScaled(const std::uint32_t* frame, int width) {
    if (SDL_UpdateTexture(texture_, nullptr, frame, width * 4) != 0) {
        throwSdlError("cannot update the window");
    }
    // Pixel for pixel squares at a whole multiple, linear between: the
    // output size is in the display's own pixels, so a HiDPI display's
    // doubled drawable shows each pixel as a square of four.
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) == 0) {
        const PictureFit fit = fitPicture(width, Console::height(), outputWidth, outputHeight);
        SDL_SetTextureScaleMode(texture_, fit.nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
        throwSdlError("cannot draw into the window");
    }
    SDL_RenderPresent(renderer_);
}

bool WindowConsole::keyBackend() {
    pumpEvents();
    return keyPending_;
}

void WindowConsole::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
}

void WindowConsole::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        const KeyName name = keyName(event.key.keysym.sym);
        if (!isModifierKeyName(name.view())) keyPending_ = true;
        // A held key's repeats say nothing new: it is down until it is up.
        if (event.key.repeat == 0) {
            postEvent(Event::keyDown(name.view()));
        }
        break;
    }
    case SDL_KEYUP: postEvent(Event::keyUp(keyName(event.key.keysym.sym).view())); break;
    case SDL_MOUSEMOTION:
        // In the window's points, not the drawable's pixels: a drag turns
        // the view as far on a HiDPI display as on any other.
        postEvent(Event::motion(event.motion.xrel, event.motion.yrel,
                                (event.motion.state & SDL_BUTTON_LMASK) != 0));
        break;
    case SDL_QUIT:
        keyPending_ = true;
        postEvent(Event::close());
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            keyPending_ = true;
            postEvent(Event::close());
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            exposed_ = true;
        }
        if (fitPending_) fitWithFrame();
        break;
    default: break;
    }
}

void WindowConsole::fitWithFrame() {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_Rect usable;
    if (window_ == nullptr ||
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right == 0 || SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return;
    }
    fitPending_ = false;
    const int width = Console::width();
    const int height = Console::height();
    if (width + left + right <= usable.w && height + top + bottom <= usable.h) return;
    const double scale = std::min(static_cast<double>(usable.w - left - right) / width,
                                  static_cast<double>(usable.h - top - bottom) / height);
    if (!(scale > 0.0)) return;
    const int fittedWidth = std::max(1, static_cast<int>(width * scale));
    const int fittedHeight = std::max(1, static_cast<int>(height * scale));
    SDL_SetWindowSize(window_, fittedWidth, fittedHeight);
    SDL_SetWindowPosition(window_, usable.x + left, usable.y + top);
    std::fprintf(stderr,
                 "kestonia: the %dx%d picture and its window's frame are larger than the screen: "
                 "shown scaled to %dx%d\n",
                 width, height, fittedWidth, fittedHeight);
}

void WindowConsole::waitBackend(double seconds) {
    const int milliseconds = seconds > 0.0 ? static_cast<int>(seconds * 1000.0) + 1 : 0;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, milliseconds) != 0) handle(event);
    pumpEvents();
    // Nothing new is drawn meanwhile, so the desktop's request to draw the
    // window again is answered with the frame it last showed.
    if (exposed_ && window_ != nullptr) {
        exposed_ = false;
        if (const std::uint32_t* frame = presentedFrame()) {
            const int width = Console::width();
            const int height = Console::height();
            if (renderer_ != nullptr) {
                presentScaled(frame, width);
            } else {
                presentToSurface(frame, width, height);
            }
        }
    }
}

bool WindowConsole::hiddenBackend() {
    pumpEvents();
    return window_ != nullptr &&
           (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void WindowConsole::closeBackend() noexcept { release(); }

void WindowConsole::release() noexcept {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
    keyPending_ = false;
}

}  // namespace ptc
