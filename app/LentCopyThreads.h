#pragma once

#include "display/DisplayWindow.h"
#include "kit/Console.h"
#include "kit/PixelCopy.h"
#include "render/frame/Renderer.h"

// The renderer's threads, lent to the window's console to copy each frame in
// for as long as this lives: they wait between frames anyway, and with many
// of them the copy on the main thread alone would be a tenth of a frame.
class LentCopyThreads final : public ptc::CopyThreads {
public:
    LentCopyThreads(Renderer& renderer, DisplayWindow& window)
        : renderer_(renderer), window_(window) {
        if (window_.console) window_.console->lendCopyThreads(this);
    }
    ~LentCopyThreads() {
        if (window_.console) window_.console->lendCopyThreads(nullptr);
    }

    LentCopyThreads(const LentCopyThreads&) = delete;
    LentCopyThreads& operator=(const LentCopyThreads&) = delete;

    void share(std::size_t count, Part part, void* context) override {
        renderer_.shareSlices(count, [part, context](std::size_t begin, std::size_t end) {
            if (begin < end) part(context, begin, end);
        });
    }

private:
    Renderer& renderer_;
    DisplayWindow& window_;
};
