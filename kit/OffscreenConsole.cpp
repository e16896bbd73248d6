#include "kit/OffscreenConsole.h"

namespace ptc {

OffscreenConsole::OffscreenConsole(const KitSettings& settings) : Console(settings) {}

OffscreenConsole::~OffscreenConsole() {
    // Here rather than in the base, while this backend's own members still exist.
    close();
}

void OffscreenConsole::openBackend(const std::string&, int, int) {}

void OffscreenConsole::presentBackend(const std::uint32_t*, int, int) {}

bool OffscreenConsole::keyBackend() { return presentCount() >= settings().offscreenKeyAfterFrames; }

void OffscreenConsole::closeBackend() noexcept {}

}  // namespace ptc
