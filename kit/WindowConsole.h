#pragma once

#include "kit/Console.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct SDL_Renderer;
struct SDL_Texture;

namespace ptc {

// A real desktop window through SDL2. A window of the picture's own size gets
// each frame copied straight into its surface, the cheapest way to the screen;
// a full-screen one streams it into a texture that the renderer scales with
// the aspect kept. Key presses and closing the window are both reported by the
// key query, so a closed window never leaves the program running.
class WindowConsole final : public Console {
public:
    explicit WindowConsole(const KitSettings& settings);
    ~WindowConsole() override;

private:
    void openBackend(const std::string& title, int width, int height) override;
    void presentBackend(const std::uint32_t* frame, int width, int height) override;
    bool keyBackend() override;
    void closeBackend() noexcept override;
    void pumpBackend() override { pumpEvents(); }
    void waitBackend(double seconds) override;
    bool hiddenBackend() override;

    // The steps of openBackend: SDL's video on a display that can show a
    // window, the window itself, and what the frames go through to it.
    void startVideo();
    void createWindow(const std::string& title, int width, int height);
    void createPresentation(int width, int height);
    void pumpEvents();
    void handle(const SDL_Event& event);
    void fitWithFrame();
    void presentScaled(const std::uint32_t* frame, int width);
    void presentToSurface(const std::uint32_t* frame, int width, int height);
    void presentFitted(const std::uint32_t* frame, int width, int height, SDL_Surface* surface);
    void setFullscreen(bool on) override;
    bool fullscreen() const override;
    void release() noexcept;

    bool videoStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool keyPending_ = false;
    // The desktop showed the window again and wants its picture.
    bool exposed_ = false;
    // The window is the picture's size; whether it fits with its frame is
    // still to be seen.
    bool fitPending_ = false;
};

}  // namespace ptc
