#include "kit/WindowConsole.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kit/DynamicError.h"
#include "kit/KeyNames.h"

namespace ptc {

namespace {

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
    return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

// SDL's name for a key in the kit's form (kit/KeyNames.h): lower case, one
// word ("Left Shift" and "Right Shift" are both "shift", "Keypad 1" is
// "keypad_1"). SDL's own names of the known keys are already these, in
// upper case.
KeyName keyName(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KeyName("shift");
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KeyName("ctrl");
    case SDLK_LALT:
    case SDLK_RALT:
        return KeyName("alt");
    case SDLK_LGUI:
    case SDLK_RGUI:
        return KeyName("super");
    case SDLK_MODE:
        return KeyName("altgr");
    default:
        break;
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
    const bool driverChosen = environmentSet("SDL_VIDEODRIVER");
    if (!driverChosen && !environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY")) {
        throw DynamicError("cannot open a window: no display available (DISPLAY is not set)");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throwSdlError("cannot open a window");
    }
    videoStarted_ = true;
    if (!driverChosen && invisibleDriver(SDL_GetCurrentVideoDriver())) {
        release();
        throw DynamicError("cannot open a window: no display available");
    }
    keyPending_ = false;
    try {
        Uint32 flags = SDL_WINDOW_SHOWN;
        if (settings().fullscreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (window_ == nullptr) {
            throwSdlError("cannot create the window");
        }
        if (!settings().fullscreen) {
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
        // No vertical sync: the demo shows how fast frames can be made, and the
        // display's refresh rate would cap that number.
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) {
            throwSdlError("cannot create a renderer for the window");
        }
        // The logical size keeps the picture's aspect when a full screen scales it.
        if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) {
            throwSdlError("cannot set the window's picture size");
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture_ == nullptr) {
            throwSdlError("cannot create the window's texture");
        }
    } catch (...) {
        release();
        throw;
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
    // The part the window shows, from the top-left corner, if it was made smaller.
    const int rows = std::min(height, surface->h);
    const int columns = std::min(width, surface->w);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        throwSdlError("cannot draw into the window");
    }
    const int converted = SDL_ConvertPixels(columns, rows, SDL_PIXELFORMAT_RGB888, frame,
                                            width * 4, surface->format->format, surface->pixels,
                                            surface->pitch);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (converted != 0 || SDL_UpdateWindowSurface(window_) != 0) {
        throwSdlError("cannot update the window");
    }
}

void WindowConsole::presentScaled(const std::uint32_t* frame, int width) {
    if (SDL_UpdateTexture(texture_, nullptr, frame, width * 4) != 0) {
        throwSdlError("cannot update the window");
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
    while (SDL_PollEvent(&event) != 0) {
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
        case SDL_KEYUP:
            postEvent(Event::keyUp(keyName(event.key.keysym.sym).view()));
            break;
        case SDL_MOUSEMOTION:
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
            }
            break;
        default:
            break;
        }
    }
}

void WindowConsole::closeBackend() noexcept {
    release();
}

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
