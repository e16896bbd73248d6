#include "kit/CanvasConsole.h"

#include "kit/KeyNames.h"

#include <emscripten/em_js.h>
#include <emscripten/html5.h>
#include <wasm_simd128.h>

#include <chrono>
#include <cstring>

#include "kit/BrowserKeyName.h"
#include "kit/DynamicError.h"

namespace {

// The bodies below are JavaScript, which the C++ formatter would break
// (it splits `!==` into `!= =`).
// clang-format off
// Sizes the page's canvas to the frame; false when the page has none.
EM_JS(int, kestoniaOpenCanvas, (const char* title, int width, int height), {
    var canvas = document.getElementById('screen');
    if (!canvas || !canvas.getContext) return 0;
    var context = canvas.getContext('2d');
    if (!context) return 0;
    canvas.width = width;
    canvas.height = height;
    document.title = UTF8ToString(title);
    // One picture object for the whole run: a frame copies into it.
    Module['kestoniaCanvas'] = {context: context, image: context.createImageData(width, height)};
    return 1;
});

// A heap shared among threads cannot back a picture, so there each frame is
// copied into the canvas's own picture first; an unshared heap is shown
// where it lies (a picture over it made again only when the heap has grown).
EM_JS(void, kestoniaShowFrame, (const unsigned char* rgba, int width, int height), {
    var screen = Module['kestoniaCanvas'];
    var bytes = width * height * 4;
    var buffer = HEAPU8.buffer;
    if (typeof SharedArrayBuffer !== 'undefined' && buffer instanceof SharedArrayBuffer) {
        screen.image.data.set(HEAPU8.subarray(rgba, rgba + bytes));
        screen.context.putImageData(screen.image, 0, 0);
        return;
    }
    if (screen.heapImage === undefined || screen.heapBuffer !== buffer ||
        screen.heapAt !== rgba) {
        screen.heapImage = new ImageData(new Uint8ClampedArray(buffer, rgba, bytes), width, height);
        screen.heapBuffer = buffer;
        screen.heapAt = rgba;
    }
    screen.context.putImageData(screen.heapImage, 0, 0);
});

EM_JS(void, kestoniaCloseCanvas, (), { delete Module['kestoniaCanvas']; });

// Gives the browser its turn: it paints, runs its timers and delivers input,
// then the program goes on at once. The page reads the frames presented so
// far for its frame-rate figure. A message is used rather than a timer,
// which browsers hold back by several milliseconds when timers follow one
// another, or an animation frame, which would tie the frame rate to the
// display's.
EM_ASYNC_JS(void, kestoniaYieldToBrowser, (double framesPresented), {
    Module['kestoniaFramesPresented'] = framesPresented;
    var channel = Module['kestoniaYield'];
    if (!channel) {
        channel = Module['kestoniaYield'] = new MessageChannel();
        channel.port1.start();
    }
    await new Promise(function(resolve) {
        channel.port1.onmessage = resolve;
        channel.port2.postMessage(0);
    });
});
// clang-format on

}  // namespace

namespace ptc {

CanvasConsole::CanvasConsole(const KitSettings& settings) : Console(settings) {}

CanvasConsole::~CanvasConsole() {
    // Here rather than in the base, while this backend's own members still exist.
    close();
}

void CanvasConsole::openBackend(const std::string& title, int width, int height) {
    if (kestoniaOpenCanvas(title.c_str(), width, height) == 0) {
        throw DynamicError("cannot open a canvas: the page has no canvas with id \"screen\"");
    }
    rgba_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    keyPending_ = false;
    presented_ = 0;
    held_.clear();
    listening_ = true;
    const bool keys =
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                        &CanvasConsole::onKey) == EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                      &CanvasConsole::onKey) == EMSCRIPTEN_RESULT_SUCCESS &&
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false,
                                     &CanvasConsole::onBlur) == EMSCRIPTEN_RESULT_SUCCESS;
    // Motion over the canvas only: the explorer turns while the left button
    // drags across the picture, not across the page around it.
    const bool mouse =
        emscripten_set_mousemove_callback("#screen", this, false, &CanvasConsole::onMouseMove) ==
        EMSCRIPTEN_RESULT_SUCCESS;
    if (!keys || !mouse) {
        stopListening();
        kestoniaCloseCanvas();
        throw DynamicError("cannot open a canvas: key and mouse input are not available");
    }
}

void CanvasConsole::presentBackend(const std::uint32_t* frame, int width, int height) {
    // Only noted: nobody can see the canvas until the browser has its turn,
    // so the frame is put into it just before that turn (see keyBackend).
    latest_ = frame;
    presented_ += 1;
    latestWidth_ = width;
    latestHeight_ = height;
}

void CanvasConsole::showLatest() {
    if (latest_ == nullptr) return;
    const std::uint32_t* const frame = latest_;
    const int width = latestWidth_;
    const int height = latestHeight_;
    latest_ = nullptr;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint8_t* out = rgba_.data();
    // Four pixels at a time: 0x00RRGGBB words are the bytes B, G, R, 0 in
    // memory, and the canvas wants R, G, B and an opaque alpha. This copy is
    // on the page's thread, beside the render, so it is kept short.
    const v128_t order = wasm_i8x16_make(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const v128_t opaque = wasm_u32x4_splat(0xff000000u);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const v128_t pixels = wasm_v128_load(frame + i);
        wasm_v128_store(out + 4 * i, wasm_v128_or(wasm_i8x16_swizzle(pixels, order), opaque));
    }
    for (; i < count; ++i) {
        const std::uint32_t pixel = frame[i];
        out[4 * i + 0] = static_cast<std::uint8_t>(pixel >> 16);
        out[4 * i + 1] = static_cast<std::uint8_t>(pixel >> 8);
        out[4 * i + 2] = static_cast<std::uint8_t>(pixel);
        out[4 * i + 3] = 0xff;
    }
    kestoniaShowFrame(rgba_.data(), width, height);
}

bool CanvasConsole::keyBackend() {
    // The browser delivers key events and shows the canvas only while it has
    // its turn. A turn every few milliseconds is more often than any display
    // refreshes and than a key needs; a frame faster than that leaves its
    // picture unshown, as the display would, and spends no time on it.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTurn_ >= turnInterval) {
        showLatest();
        kestoniaYieldToBrowser(presented_);
        lastTurn_ = std::chrono::steady_clock::now();
    }
    return keyPending_;
}

void CanvasConsole::stopListening() noexcept {
    if (!listening_) return;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    emscripten_set_mousemove_callback("#screen", nullptr, false, nullptr);
    listening_ = false;
}

void CanvasConsole::closeBackend() noexcept {
    stopListening();
    // The canvas keeps the last frame presented once the run is over.
    showLatest();
    kestoniaCloseCanvas();
    rgba_ = {};
    keyPending_ = false;
}

int CanvasConsole::onKey(int eventType, const EmscriptenKeyboardEvent* event, void* console) {
    auto* self = static_cast<CanvasConsole*>(console);
    const KeyName name = browserKeyName(event->key, event->code);
    if (eventType == EMSCRIPTEN_EVENT_KEYUP) {
        self->held_.release(name);
        self->postEvent(Event::keyUp(name.view()));
        return 0;
    }
    // A key held down repeats; it is down until it is up.
    if (event->repeat) return 0;
    self->held_.press(name);
    self->postEvent(Event::keyDown(name.view()));
    if (!isModifierKeyName(name.view())) self->keyPending_ = true;
    // The browser's own keys (reload, tabs, developer tools) keep working.
    return 0;
}

// A page that loses the focus (another window, another tab) hears no more of
// the keys held over it, so they are let go here, as the desktop window's
// keys are when it loses the focus.
int CanvasConsole::onBlur(int, const EmscriptenFocusEvent*, void* console) {
    auto* self = static_cast<CanvasConsole*>(console);
    self->held_.releaseAll(
        [self](const KeyName& key) { self->postEvent(Event::keyUp(key.view())); });
    return 0;
}

int CanvasConsole::onMouseMove(int, const EmscriptenMouseEvent* event, void* console) {
    auto* self = static_cast<CanvasConsole*>(console);
    self->postEvent(Event::motion(static_cast<std::int32_t>(event->movementX),
                                  static_cast<std::int32_t>(event->movementY),
                                  (event->buttons & 1) != 0));
    return 0;
}

}  // namespace ptc
