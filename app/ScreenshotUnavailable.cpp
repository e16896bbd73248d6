#include "app/Screenshot.h"

// The browser build has no PNG library and no files to keep: the page reads
// the last frame from its canvas instead.
bool writePng(const std::filesystem::path&, const std::uint32_t*, std::uint32_t, std::uint32_t,
              std::string& error) {
    error = "screenshots are not part of the browser build; the page's canvas holds the frame";
    return false;
}
