/*
 * Formats the overlay's lines into fixed buffers returned by value; both take their percentage
 * from one helper that accepts an empty total.
 */
#include "display/StatsLineText.h"

#include <cinttypes>
#include <cstdio>

namespace {

double percent(std::uint64_t part, std::uint64_t whole) {
    // A total of 0 gives 0% instead of a division by zero; 1 of 8 gives 12.5.
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

OverlayLine statsLineText(double delta, std::uint64_t traced, std::uint64_t interpolated,
                          std::uint64_t rays) {
    OverlayLine line{};
    // The comparison is also false for NaN, which then shows as 0 fps.
    const double fps = delta > 0.0 ? 1.0 / delta : 0.0;
    std::snprintf(line.data(), line.size(), "%.1f fps, %.1f%% traced, %" PRIu64 " rays", fps,
                  percent(traced, traced + interpolated), rays);
    return line;
}

OverlayLine differenceLineText(std::uint64_t differing, std::uint64_t pixels) {
    OverlayLine line{};
    std::snprintf(line.data(), line.size(), "differing: %.2f%% of pixels",
                  percent(differing, pixels));
    return line;
}
