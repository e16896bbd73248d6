#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "kit/Console.h"
#include "kit/HeldKeys.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenMouseEvent;
struct EmscriptenFocusEvent;

namespace ptc {

// The page's canvas (id "screen") in the browser build. Each update puts the
// frame into the canvas; each key query hands the browser its turn, so that
// it shows the canvas and delivers key events while the frame loop runs on
// the page's own thread. Keys go into the event queue by the kit's names, and
// so does the mouse moving over the canvas; any key also counts as a key
// press for the plain demo. Keys held when the page loses the focus are
// released.
class CanvasConsole final : public Console {
public:
    explicit CanvasConsole(const KitSettings& settings);
    ~CanvasConsole() override;

private:
    void openBackend(const std::string& title, int width, int height) override;
    void presentBackend(const std::uint32_t* frame, int width, int height) override;
    bool keyBackend() override;
    void closeBackend() noexcept override;

    static int onKey(int eventType, const EmscriptenKeyboardEvent* event, void* console);
    static int onMouseMove(int eventType, const EmscriptenMouseEvent* event, void* console);
    static int onBlur(int eventType, const EmscriptenFocusEvent* event, void* console);
    void stopListening() noexcept;
    // Puts the latest presented frame into the canvas, if it is not there yet.
    void showLatest();

    static constexpr std::chrono::milliseconds turnInterval{4};

    // The frame as the canvas takes it: red, green, blue, opaque alpha.
    std::vector<std::uint8_t> rgba_;
    bool listening_ = false;
    bool keyPending_ = false;
    // The frame presented last and not yet in the canvas, or null.
    const std::uint32_t* latest_ = nullptr;
    int latestWidth_ = 0;
    int latestHeight_ = 0;
    std::chrono::steady_clock::time_point lastTurn_{};
    // Frames presented since the canvas opened, which the page reads at each
    // turn for its own frame-rate figure.
    double presented_ = 0;
    // Released when the page loses the focus.
    HeldKeys held_;
};

}  // namespace ptc
