/*
 * Turns frame counts and explorer settings into overlay text. Each optional part is first
 * formatted into a small string of its own, which stays empty when the part does not apply, and
 * one last snprintf joins them. Text too long for the line is cut but still terminated.
 */
#include "display/StatsLineText.h"

#include <cinttypes>
#include <cstdio>

namespace {

double percent(std::uint64_t part, std::uint64_t whole) {
    // A whole of 0 gives 0.0 instead of NaN; 1 of 8 gives 12.5.
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

OverlayLine statsLineText(std::uint64_t traced, std::uint64_t interpolated, std::uint64_t rays,
                          const ExplorerStatus& status) {
    OverlayLine line{};
    char exposure[32] = "";
    if (status.exposure != 1.0f) {
        std::snprintf(exposure, sizeof exposure, " x%.2f", static_cast<double>(status.exposure));
    }
    char refined[32] = "";
    if (status.refineTotal > 0) {
        std::snprintf(refined, sizeof refined, " still %u/%u", status.refined, status.refineTotal);
    }
    std::snprintf(line.data(), line.size(), "%.1f%% traced, %" PRIu64 " rays | %s%s%s%s%s",
                  percent(traced, traced + interpolated), rays, status.paused ? "paused " : "",
                  status.traceAll ? "trace-all " : "", status.view, exposure, refined);
    return line;
}

OverlayLine differenceLineText(std::uint64_t differing, std::uint64_t pixels) {
    OverlayLine line{};
    std::snprintf(line.data(), line.size(), "differing: %.2f%% of pixels",
                  percent(differing, pixels));
    return line;
}
