#pragma once

#include "kit/Console.h"

namespace ptc {

// A console without a display: frames stay in memory, and a key press counts
// as pending once the configured number of frames has been presented.
class OffscreenConsole final : public Console {
public:
    explicit OffscreenConsole(const KitSettings& settings);
    ~OffscreenConsole() override;

private:
    void openBackend(const std::string& title, int width, int height) override;
    void presentBackend(const std::uint32_t* frame, int width, int height) override;
    bool keyBackend() override;
    void closeBackend() noexcept override;
};

}  // namespace ptc
