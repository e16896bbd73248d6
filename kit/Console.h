#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/Event.h"
#include "kit/Format.h"
#include "kit/KitSettings.h"
#include "kit/PixelCopy.h"

namespace ptc {

// The console: a window showing one frame of 32-bit pixels, the key query and
// the place a surface is copied to. The frame handling is shared; a backend
// only says how a frame reaches the user and where key presses come from.
class Console {
public:
    static constexpr int defaultWidth = 640;
    static constexpr int defaultHeight = 480;

    virtual ~Console();

    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The page count is a hint of the original kit; the stand-in always keeps
    // one frame. Opening an open console closes it first.
    void open(const std::string& title, const Format& format, int pages = 0);
    void open(const std::string& title, int width, int height, const Format& format, int pages = 0);
    void close() noexcept;
    bool isOpen() const { return open_; }

    int width() const;
    int height() const;

    // Shows the contents most recently copied in.
    void update();
    // True while a key press is pending.
    bool key();
    // The next input event (scripted ones once their frame has been reached,
    // then the user's), or false when none is waiting. Key presses are also
    // reported by key(), so a program that only asks key() sees no change.
    bool pollEvent(Event& event);

    // Whether an input event is waiting (pumping the backend's input first).
    bool eventWaiting();
    // Waits up to `seconds` for input, showing the last frame again if the
    // desktop asks for it meanwhile; returns at once if an event is waiting.
    // A backend without input of its own does not wait.
    void waitForEvent(double seconds);
    // A window's full screen, on or off (other backends have none).
    virtual void setFullscreen(bool) {}
    virtual bool fullscreen() const { return false; }
    // Whether nobody can see the frames (a minimised window).
    bool hidden() { return hiddenBackend(); }

    // Becomes the console's contents; the surface copy calls this.
    void load(const std::uint32_t* pixels, int width, int height, const Format& format);
    // Large frames are then copied in on these threads; null takes them back.
    // They must stay usable until taken back.
    void lendCopyThreads(CopyThreads* threads) { copyThreads_ = threads; }

    // The frame most recently shown by update(), width() x height() pixels, or
    // null before the first update since opening.
    const std::uint32_t* presentedFrame() const;
    std::uint64_t presentCount() const { return presents_; }

protected:
    explicit Console(const KitSettings& settings);

    const KitSettings& settings() const { return settings_; }

    virtual void openBackend(const std::string& title, int width, int height) = 0;
    virtual void presentBackend(const std::uint32_t* frame, int width, int height) = 0;
    virtual bool keyBackend() = 0;
    virtual void closeBackend() noexcept = 0;
    // Moves the user's pending input into the queue; a backend without any
    // input leaves it alone.
    virtual void pumpBackend() {}
    // Blocks up to `seconds` for input to pump.
    virtual void waitBackend(double /*seconds*/) {}
    virtual bool hiddenBackend() { return false; }
    void postEvent(const Event& event) { events_.post(event); }

private:
    void requireOpen(const char* operation) const;
    void copyIn(const std::uint32_t* pixels);

    KitSettings settings_;
    bool open_ = false;
    int width_ = 0;
    int height_ = 0;
    std::optional<Format> format_;
    // Two buffers so that update() swaps instead of copying a whole frame.
    std::vector<std::uint32_t> contents_;
    std::vector<std::uint32_t> presented_;
    bool contentsNew_ = false;
    bool presentedValid_ = false;
    std::uint64_t presents_ = 0;
    CopyThreads* copyThreads_ = nullptr;
    EventQueue events_;
    // The next scripted event to deliver.
    std::size_t scriptNext_ = 0;

    void postDueScriptEvents();
};

// A console of the backend the settings choose.
std::unique_ptr<Console> createConsole(const KitSettings& settings);

}  // namespace ptc
