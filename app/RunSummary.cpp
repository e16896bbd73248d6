/*
 * Turns a run's measurements into pieces of one text line. Each function formats into a fixed
 * stack buffer, where snprintf cuts off what does not fit, and returns a string. The bracketed
 * pieces have no leading space, since formatRunSummary puts one before its `extra`.
 */
#include "app/RunSummary.h"

#include "render/sample/RayCounters.h"

#include <algorithm>
#include <cstdio>

std::string formatRunSummary(const FrameTimes& frameSeconds, double totalSeconds,
                             std::string_view extra) {
    const std::uint64_t frames = frameSeconds.count();
    char text[256];
    // Without frames there is nothing to take a median, minimum or maximum of, so only the total
    // is printed.
    if (frames == 0) {
        std::snprintf(text, sizeof text, "0 frames in %.2f s", totalSeconds);
    } else {
        const double fps = totalSeconds > 0.0 ? static_cast<double>(frames) / totalSeconds : 0.0;
        std::snprintf(text, sizeof text,
                      "%llu %s in %.2f s: %.1f fps (frame time median %.2f ms, min %.2f, max %.2f)",
                      static_cast<unsigned long long>(frames), frames == 1 ? "frame" : "frames",
                      totalSeconds, fps, frameSeconds.median() * 1000.0,
                      frameSeconds.minimum() * 1000.0, frameSeconds.maximum() * 1000.0);
    }
    // `extra` is joined to the string, not the buffer, so its length is not bound by the 256
    // bytes.
    std::string line(text);
    if (!extra.empty()) {
        line += ' ';
        line += extra;
    }
    return line;
}

std::string formatRayStatistics(const RayCounters& total, std::size_t frames) {
    // Zero frames divide by 1, which avoids 0/0 and prints the plain totals.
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

std::string formatRenderTimes(const FrameTimes& renderSeconds) {
    char text[128];
    std::snprintf(text, sizeof text, "[render median %.2f ms, min %.2f, max %.2f]",
                  renderSeconds.median() * 1000.0, renderSeconds.minimum() * 1000.0,
                  renderSeconds.maximum() * 1000.0);
    return text;
}

std::string formatIntervals(std::string_view what, const FrameTimes& seconds) {
    char text[160];
    // A string_view need not end in a null, so the precision stops the read at its size; the cap
    // of 32 keeps a long name from crowding out the figures.
    std::snprintf(text, sizeof text, "[%.*s interval p5 %.2f ms, p50 %.2f, p95 %.2f]",
                  static_cast<int>(std::min<std::size_t>(what.size(), 32)), what.data(),
                  seconds.quantile(0.05) * 1000.0, seconds.quantile(0.5) * 1000.0,
                  seconds.quantile(0.95) * 1000.0);
    return text;
}
