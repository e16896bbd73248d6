#include "app/RunSummary.h"

#include "render/RayCounters.h"

#include <algorithm>
#include <cstdio>

namespace {

double median(std::vector<double> values) {
    const std::size_t n = values.size();
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (n % 2 == 1) {
        return *middle;
    }
    const double upper = *middle;
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + upper) / 2.0;
}

}  // namespace

std::string formatRunSummary(const std::vector<double>& frameSeconds, double totalSeconds,
                             std::string_view extra) {
    const std::size_t frames = frameSeconds.size();
    char text[256];
    if (frames == 0) {
        std::snprintf(text, sizeof text, "0 frames in %.2f s", totalSeconds);
    } else {
        const double fps = totalSeconds > 0.0 ? static_cast<double>(frames) / totalSeconds : 0.0;
        const auto [minimum, maximum] = std::minmax_element(frameSeconds.begin(), frameSeconds.end());
        std::snprintf(text, sizeof text,
                      "%zu frames in %.2f s: %.1f fps (frame time median %.1f ms, min %.1f, max %.1f)",
                      frames, totalSeconds, fps, median(frameSeconds) * 1000.0, *minimum * 1000.0,
                      *maximum * 1000.0);
    }
    std::string line(text);
    if (!extra.empty()) {
        line += ' ';
        line += extra;
    }
    return line;
}

std::string formatRayStatistics(const RayCounters& total, std::size_t frames) {
    const double n = frames != 0 ? static_cast<double>(frames) : 1.0;
    auto perFrame = [n](std::uint64_t count) { return static_cast<double>(count) / n; };
    char text[256];
    std::snprintf(text, sizeof text,
                  "[per frame: %.0f traced, %.0f interpolated; rays: %.0f camera, %.0f shadow, "
                  "%.0f reflected, %.0f refracted]",
                  perFrame(total.tracedPoints), perFrame(total.interpolatedPoints),
                  perFrame(total.cameraRays), perFrame(total.shadowRays),
                  perFrame(total.reflectedRays), perFrame(total.refractedRays));
    return text;
}
