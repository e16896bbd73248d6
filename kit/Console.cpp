/*
 * Carries frames and events between a program and a display backend. load() copies a surface into
 * one buffer, and update() swaps that buffer with the presented one and hands the result to the
 * backend. Scripted events enter the queue as the count of presented frames reaches theirs, beside
 * those the backend delivers. Apart from close() and presentedFrame(), use begins with open(), and
 * the other calls throw until then.
 */
#include "kit/Console.h"

#include <algorithm>
#include <utility>

#include "kit/DynamicError.h"
#include "kit/OffscreenConsole.h"
#include "kit/PixelCopy.h"
#include "kit/PresentationLog.h"
#ifdef __EMSCRIPTEN__
#include "kit/CanvasConsole.h"
#else
#include "kit/WindowConsole.h"
#endif

namespace ptc {

Console::Console(const KitSettings& settings) : settings_(settings) {}

// Does not close: the derived part is already gone here, so closeBackend() could not reach it.
// Each backend has to close in its own destructor.
Console::~Console() = default;

void Console::open(const std::string& title, const Format& format, int pages) {
    open(title, defaultWidth, defaultHeight, format, pages);
}

void Console::open(const std::string& title, int width, int height, const Format& format,
                   int pages) {
    if (open_) {
        close();
    }
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        throw DynamicError("invalid console size " + std::to_string(width) + "x" +
                           std::to_string(height));
    }
    if (pages < 0) {
        throw DynamicError("invalid page count " + std::to_string(pages));
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    contents_.assign(count, 0u);
    presented_.assign(count, 0u);
    openBackend(title, width, height);
    width_ = width;
    height_ = height;
    format_ = format;
    contentsNew_ = false;
    presentedValid_ = false;
    presents_ = 0;
    events_.clear();
    scriptNext_ = 0;
    // Set only once openBackend() has returned. If that throws, the console still counts as closed
    // and close() will not call closeBackend().
    open_ = true;
    postDueScriptEvents();
    if (settings_.presentationLog != nullptr) {
        ++settings_.presentationLog->opens;
    }
}

void Console::close() noexcept {
    if (!open_) {
        return;
    }
    // Must come before the buffers are released, since a backend may still show the last frame
    // from the pointer it was given.
    closeBackend();
    open_ = false;
    width_ = 0;
    height_ = 0;
    format_.reset();
    contents_ = {};
    presented_ = {};
    presentedValid_ = false;
    if (settings_.presentationLog != nullptr) {
        ++settings_.presentationLog->closes;
    }
}

void Console::requireOpen(const char* operation) const {
    if (!open_) {
        throw DynamicError(std::string("console ") + operation + ": the console is not open");
    }
}

int Console::width() const {
    requireOpen("width");
    return width_;
}

int Console::height() const {
    requireOpen("height");
    return height_;
}

void Console::update() {
    requireOpen("update");
    // Without a new load the same frame is presented again; swapping regardless would bring back
    // the one before it.
    if (contentsNew_) {
        std::swap(contents_, presented_);
        contentsNew_ = false;
    }
    presentedValid_ = true;
    presentBackend(presented_.data(), width_, height_);
    ++presents_;
    // Runs after the count goes up, so an event scripted for frame 2 is queued during the second
    // update.
    postDueScriptEvents();
    if (PresentationLog* log = settings_.presentationLog) {
        ++log->presents;
        log->lastWidth = width_;
        log->lastHeight = height_;
        log->lastFrame = presented_;
    }
}

bool Console::key() {
    requireOpen("key");
    return keyBackend();
}

bool Console::pollEvent(Event& event) {
    requireOpen("event");
    postDueScriptEvents();
    pumpBackend();
    return events_.pop(event);
}

bool Console::eventWaiting() {
    requireOpen("event");
    postDueScriptEvents();
    pumpBackend();
    return !events_.empty();
}

void Console::waitForEvent(double seconds) {
    if (eventWaiting()) return;
    waitBackend(seconds);
}

void Console::postDueScriptEvents() {
    // Stops at the first entry not yet due, so the script has to be in frame order: an event for
    // frame 1 listed after one for frame 5 waits for frame 5.
    const std::vector<ScriptedEvent>& script = settings_.script;
    // A frame of more events than the queue holds delivers the rest as it empties.
    while (scriptNext_ < script.size() && script[scriptNext_].frame <= presents_ &&
           events_.size() < EventQueue::capacity) {
        events_.push(script[scriptNext_].event);
        ++scriptNext_;
    }
}

void Console::load(const std::uint32_t* pixels, int width, int height, const Format& format) {
    requireOpen("copy");
    if (width != width_ || height != height_) {
        throw DynamicError("copy: surface " + std::to_string(width) + "x" + std::to_string(height) +
                           " does not match console " + std::to_string(width_) + "x" +
                           std::to_string(height_));
    }
    if (!(format == *format_)) {
        throw DynamicError("copy: surface and console formats differ");
    }
    // Size and format match exactly by now, so the pixels are copied with no scaling or
    // conversion.
    copyIn(pixels);
    contentsNew_ = true;
}

void Console::copyIn(const std::uint32_t* pixels) {
    // A frame of a few hundred kilobytes takes less to copy than to share.
    constexpr std::size_t sharedFrom = 1u << 17;
    const std::size_t count = contents_.size();
    // The limit is 131072 pixels: 320x200 (64000) is copied here, while 640x400 (256000) is shared
    // if there are threads.
    if (copyThreads_ == nullptr || count < sharedFrom) {
        copyPixels(pixels, contents_.data(), count);
        return;
    }
    // The frame was just drawn by many cores, and one core alone takes its
    // lines from their caches only a few at a time.
    struct Copy {
        const std::uint32_t* from;
        std::uint32_t* to;
        std::size_t count;
    } copy{pixels, contents_.data(), count};
    // In whole 64-byte lines of pixels, so that no two threads' streaming
    // stores share one.
    constexpr std::size_t line = 16;
    // Rounds up to cover a partial last line: 131080 pixels make 8193 lines, and the last is cut
    // to 8 pixels by the min below. The context is a local, so share() must finish every range
    // before it returns.
    copyThreads_->share((count + line - 1) / line,
                        [](void* context, std::size_t begin, std::size_t end) {
                            const Copy& c = *static_cast<const Copy*>(context);
                            const std::size_t first = begin * line;
                            const std::size_t last = std::min(end * line, c.count);
                            copyPixels(c.from + first, c.to + first, last - first);
                        },
                        &copy);
}

const std::uint32_t* Console::presentedFrame() const {
    // Null until the first update after opening. A later update may swap the buffers, after which
    // the next load overwrites the frame behind an old pointer.
    return presentedValid_ ? presented_.data() : nullptr;
}

std::unique_ptr<Console> createConsole(const KitSettings& settings) {
    // Offscreen is honoured in every build; in the browser, any other choice gives the canvas.
    if (settings.backend == Backend::Offscreen) {
        return std::make_unique<OffscreenConsole>(settings);
    }
#ifdef __EMSCRIPTEN__
    return std::make_unique<CanvasConsole>(settings);
#else
    if (settings.backend == Backend::Canvas) {
        throw DynamicError("cannot open a canvas: this build has no browser");
    }
    return std::make_unique<WindowConsole>(settings);
#endif
}

}  // namespace ptc
