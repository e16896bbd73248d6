#pragma once

#include <cstdint>
#include <vector>

#include "kit/Console.h"
#include "kit/KeyName.h"

struct EmscriptenKeyboardEvent;

namespace ptc {

// The page's canvas (id "screen") in the browser build. Each update puts the
// frame into the canvas; each key query hands the browser its turn, so that
// it shows the canvas and delivers key events while the frame loop runs on
// the page's own thread. Any key counts as a key press.
class CanvasConsole final : public Console {
public:
    explicit CanvasConsole(const KitSettings& settings);
    ~CanvasConsole() override;

    // The most recent key pressed, by name; empty before the first.
    const KeyName& lastKey() const { return lastKey_; }

private:
    void openBackend(const std::string& title, int width, int height) override;
    void presentBackend(const std::uint32_t* frame, int width, int height) override;
    bool keyBackend() override;
    void closeBackend() noexcept override;

    static int onKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* console);

    // The frame as the canvas takes it: red, green, blue, opaque alpha.
    std::vector<std::uint8_t> rgba_;
    bool listening_ = false;
    bool keyPending_ = false;
    KeyName lastKey_;
};

}  // namespace ptc
