#pragma once

#include "kit/Console.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace ptc {

// A real desktop window through SDL2. Each update streams the frame into a
// texture and presents it; key presses and closing the window are both
// reported by the key query, so a closed window never leaves the program running.
class WindowConsole final : public Console {
public:
    explicit WindowConsole(const KitSettings& settings);
    ~WindowConsole() override;

private:
    void openBackend(const std::string& title, int width, int height) override;
    void presentBackend(const std::uint32_t* frame, int width, int height) override;
    bool keyBackend() override;
    void closeBackend() noexcept override;

    void pumpEvents();
    void release() noexcept;

    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool keyPending_ = false;
};

}  // namespace ptc
