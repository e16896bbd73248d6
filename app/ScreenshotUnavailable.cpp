#include "app/Screenshot.h"

// The browser build has no PNG library and no files to keep: the page reads
// the last frame from its canvas instead.
namespace {
constexpr const char* unavailable =
    "screenshots are not part of the browser build; the page's canvas holds the frame";
}

bool writePng(const std::filesystem::path&, const std::uint32_t*, std::uint32_t, std::uint32_t,
              std::string& error) {
    error = unavailable;
    return false;
}

bool writePng(std::FILE*, const std::uint32_t*, std::uint32_t, std::uint32_t, std::string& error) {
    error = unavailable;
    return false;
}
