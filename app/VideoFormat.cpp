#include "app/VideoFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>

std::optional<VideoContainer> videoContainerFor(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension == ".mp4") return VideoContainer::Mp4;
    if (extension == ".webm") return VideoContainer::WebM;
    return std::nullopt;
}

VideoFrameRate videoFrameRateFor(const std::optional<double>& timeStep) {
    if (!timeStep || *timeStep <= 0.0) return {};
    // A step of whole microseconds is turned over exactly (0.04 s gives 25/1,
    // 0.03 s gives 100/3); any other goes to the nearest thousandth of a
    // frame per second (1/30 s gives 30/1).
    const double micros = std::round(*timeStep * 1e6);
    if (std::abs(micros - *timeStep * 1e6) < 1e-6 * micros && micros >= 1.0) {
        const long long numerator = 1'000'000;
        const long long denominator = static_cast<long long>(micros);
        const long long divisor = std::gcd(numerator, denominator);
        return {static_cast<int>(numerator / divisor), static_cast<int>(denominator / divisor)};
    }
    const double milli = std::round(1000.0 / *timeStep);
    const long long numerator = static_cast<long long>(milli);
    const long long divisor = std::gcd(numerator, 1000LL);
    return {static_cast<int>(numerator / divisor), static_cast<int>(1000 / divisor)};
}

std::string videoClockProblem(const std::optional<double>& timeStep) {
    if (!timeStep || *timeStep == 0.0) return {};
    if (*timeStep < minRecordTimeStep || *timeStep > maxRecordTimeStep) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "a --time-step of %g s is outside the %g to %g s (or 0) that a video's "
                      "frame rate can follow",
                      *timeStep, minRecordTimeStep, maxRecordTimeStep);
        return text;
    }
    return {};
}

std::uint64_t videoMemoryBytes(std::uint32_t width, std::uint32_t height,
                               VideoContainer container) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // Bytes a pixel for each encoder, above its peak resident memory with a
    // margin (the figures: docs/performance.md, The memory a recording
    // takes); x264's grows with the processors, as it starts frame threads
    // for each.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t encoder =
        container == VideoContainer::WebM ? 280 : 200 + 26 * std::uint64_t{processors};
    return pixels * (4 * videoQueueFrames + encoder);
}
