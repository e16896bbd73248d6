#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/Event.h"

namespace ptc {

// The largest width or height of a console or surface, in pixels: far beyond
// any screen, and it keeps a mistyped size from becoming a huge allocation.
inline constexpr int maxSide = 16384;

class PresentationLog;

enum class Backend {
    Window,     // a real window on the desktop (SDL2)
    Offscreen,  // no display needed; frames stay in memory
    Canvas,     // a web page's canvas (only in the browser build)
};

// Where the plain demo shows its frames on this platform.
#ifdef __EMSCRIPTEN__
inline constexpr Backend platformBackend = Backend::Canvas;
#else
inline constexpr Backend platformBackend = Backend::Window;
#endif

// A clock that advances by a fixed step per time query instead of following
// the wall clock, so that a run and its frame-rate text can be repeated exactly.
struct FixedClockSettings {
    double start = 0.0;
    double step = 0.0;
};

// How the kit behaves for one program run. Passed by value to whoever creates
// kit objects; the defaults give the platform's own window (a desktop window, or the page's
// canvas in the browser) and the steady wall clock.
struct KitSettings {
    Backend backend = platformBackend;
    // Window backend: show the picture scaled to the whole screen, aspect kept.
    bool fullscreen = false;
    // Window backend: present in step with the display's refresh, where the
    // display allows it.
    bool vsync = false;
    // Offscreen backend: the key query answers true once this many frames have
    // been presented (0: a key is pending from the start).
    std::uint64_t offscreenKeyAfterFrames = 1;
    std::optional<FixedClockSettings> fixedClock;
    // Not owned. When set, every console records its presentations here, so
    // that tests can see frames shown by consoles that no longer exist.
    PresentationLog* presentationLog = nullptr;
    // Events replayed by the console, in frame order, before the user's own.
    std::vector<ScriptedEvent> script;
};

}  // namespace ptc
