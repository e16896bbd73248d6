/*
 * Reduces the raw times, ray counts and checksums of one run to scores, a checksum status and
 * warnings, and puts these into one line of text. repetitionResult works out each repetition on
 * its own; summariseBenchmark then takes medians over them and compares their checksums, and
 * benchmarkSummaryLine reads the finished result. Divisors that could be zero are tested first, so
 * empty or zero times give 0 and not infinity or NaN.
 */
#include "app/BenchmarkResult.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

#include "app/FrameChecksum.h"

namespace {

// Takes its values as a copy because it sorts them; the caller's stay in the order drawn. For 3,
// 1, 2 it gives 2, and for 4, 1, 2, 3 the mean of the middle two, 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double mean(const std::vector<double>& values) {
    if (values.empty()) return 0.0;
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

// The sample standard deviation (0 for fewer than two values).
double standardDeviation(const std::vector<double>& values) {
    if (values.size() < 2) return 0.0;
    const double average = mean(values);
    double sum = 0.0;
    for (double value : values) sum += (value - average) * (value - average);
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

RepetitionResult repetitionResult(const RepetitionTimes& times) {
    RepetitionResult result;
    const std::size_t frames = times.frameSeconds.size();
    result.seconds = times.totalSeconds;
    // Comes from the repetition's total time, not from the mean of the frame times, so it is
    // frames per elapsed second: 300 frames in 5 s are 60 fps.
    result.fps = times.totalSeconds > 0.0 ? static_cast<double>(frames) / times.totalSeconds : 0.0;
    std::vector<double> frameMs(times.frameSeconds);
    for (double& value : frameMs) value *= 1000.0;
    std::vector<double> renderMs(times.renderSeconds);
    for (double& value : renderMs) value *= 1000.0;
    result.frameMedianMs = median(frameMs);
    result.frameMeanMs = mean(frameMs);
    result.frameStdDevMs = standardDeviation(frameMs);
    if (!frameMs.empty()) {
        result.frameMinMs = *std::min_element(frameMs.begin(), frameMs.end());
        result.frameMaxMs = *std::max_element(frameMs.begin(), frameMs.end());
        std::vector<double> slowest(frameMs);
        // The slowest hundredth of the frames, rounded down but at least one: 250 frames give 2,
        // and 50 give 1. If those 2 took 24 and 16 ms, their mean is 20 ms and the result 1000 /
        // 20 = 50 fps.
        const std::size_t count = std::max<std::size_t>(1, frames / 100);
        // Sorts only the `count` longest times to the front, on a copy; the resize then drops the
        // rest, which are in no particular order.
        std::partial_sort(slowest.begin(), slowest.begin() + static_cast<std::ptrdiff_t>(count),
                          slowest.end(), std::greater<>());
        slowest.resize(count);
        const double slowMs = mean(slowest);
        result.onePercentLowFps = slowMs > 0.0 ? 1000.0 / slowMs : 0.0;
    }
    result.renderMedianMs = median(renderMs);
    result.renderMeanMs = mean(renderMs);
    if (!renderMs.empty()) {
        result.renderMinMs = *std::min_element(renderMs.begin(), renderMs.end());
        result.renderMaxMs = *std::max_element(renderMs.begin(), renderMs.end());
    }
    result.rays = times.rays.rays();
    result.megaRaysPerSecond = times.totalSeconds > 0.0
                                   ? static_cast<double>(result.rays) / times.totalSeconds / 1e6
                                   : 0.0;
    result.checksum = times.checksum;
    return result;
}

// The format must consume exactly one double; anything else is undefined behaviour in snprintf.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

const char* checksumStatusName(ChecksumStatus status) {
    switch (status) {
    case ChecksumStatus::Valid: return "valid";
    case ChecksumStatus::Invalid: return "invalid";
    case ChecksumStatus::Unverified: return "unverified";
    }
    // Reached only by a value that is none of the enumerators.
    return "unverified";
}

BenchmarkResult summariseBenchmark(const BenchmarkWorkload& workload,
                                   const BenchmarkMeasurement& measurement,
                                   const std::optional<std::uint64_t>& expected,
                                   const BuildInfo& build, const MachineInfo& machine) {
    (void)workload;
    BenchmarkResult result;
    result.threads = measurement.threads;
    result.simd = measurement.simd;
    std::vector<double> fps;
    std::vector<double> rays;
    std::vector<double> lows;
    for (const RepetitionTimes& times : measurement.repetitions) {
        result.repetitions.push_back(repetitionResult(times));
        fps.push_back(result.repetitions.back().fps);
        rays.push_back(result.repetitions.back().megaRaysPerSecond);
        lows.push_back(result.repetitions.back().onePercentLowFps);
    }
    // Each score takes its own median, so the three may stem from different repetitions. One
    // disturbed repetition hardly moves them: 60, 58 and 40 fps give 58.
    result.fps = median(fps);
    result.megaRaysPerSecond = median(rays);
    result.onePercentLowFps = median(lows);
    const double average = mean(fps);
    result.cvPercent = average > 0.0 ? 100.0 * standardDeviation(fps) / average : 0.0;
    if (!fps.empty() && result.fps > 0.0) {
        const auto [low, high] = std::minmax_element(fps.begin(), fps.end());
        // The gap between the fastest and slowest repetition relative to the median: 58, 60 and 61
        // fps give 100 * 3 / 60 = 5 %. A single repetition gives 0.
        result.spreadPercent = 100.0 * (*high - *low) / result.fps;
    }

    bool agree = true;
    if (!result.repetitions.empty()) {
        // The first repetition's checksum stands for the run, and the others are compared with it.
        result.checksum = result.repetitions.front().checksum;
        for (const RepetitionResult& repetition : result.repetitions) {
            agree = agree && repetition.checksum == result.checksum;
        }
    }
    // Disagreement makes the run invalid even when the first checksum is the expected one. Without
    // an expected checksum, agreement alone gives Unverified, not Valid.
    if (!agree || (expected && *expected != result.checksum)) {
        result.status = ChecksumStatus::Invalid;
    } else {
        result.status = expected ? ChecksumStatus::Valid : ChecksumStatus::Unverified;
    }
    if (!agree) result.warnings.push_back("the repetitions drew different pictures");

    if (!build.optimised) result.warnings.push_back("the program is not an optimised build");
    if (build.instrumented) result.warnings.push_back("the program is built with sanitizers");
    const std::uint32_t hardware = machine.logicalProcessors;
    // A hardware count of 0 triggers neither warning, so an unknown count is not taken for an
    // overloaded machine.
    if (result.threads == 1 && hardware > 1) {
        result.warnings.push_back("one thread on a machine of " + std::to_string(hardware));
    } else if (hardware > 0 && result.threads > hardware) {
        result.warnings.push_back(std::to_string(result.threads) + " threads on a machine of " +
                                  std::to_string(hardware));
    }
    if (result.spreadPercent > maxSpreadPercent) {
        result.warnings.push_back("the repetitions spread " +
                                  formatted("%.1f", result.spreadPercent) + " %, more than " +
                                  formatted("%.0f", maxSpreadPercent) + " %");
    }
    // Only the first load figure counts, and one equal to the limit already warns.
    if (machine.loadAverage && !machine.loadAverage->empty() &&
        machine.loadAverage->front() >= busyLoadAverage) {
        result.warnings.push_back("load average " +
                                  formatted("%.2f", machine.loadAverage->front()) +
                                  " before the run: other programs were busy");
    }
    return result;
}

std::string benchmarkSummaryLine(const BenchmarkWorkload& workload, const BenchmarkResult& result) {
    char text[512];
    // The temporary strings live until the call ends, so their c_str() pointers hold. The buffer
    // cuts off text beyond 511 characters; the warnings are appended to the string afterwards and
    // are not limited by it.
    std::snprintf(text, sizeof text,
                  "kestonia-benchmark %d: %s, %u %s, %s: %.1f fps, %.1f Mrays/s (median of %zu, "
                  "1 %% low %.1f fps, cv %.1f %%), checksum %s %s",
                  benchmarkFormatVersion, workload.name.c_str(), result.threads,
                  result.threads == 1 ? "thread" : "threads",
                  std::string(simdTargetName(result.simd)).c_str(), result.fps,
                  result.megaRaysPerSecond, result.repetitions.size(), result.onePercentLowFps,
                  result.cvPercent, checksumText(result.checksum).c_str(),
                  checksumStatusName(result.status));
    std::string line = text;
    for (const std::string& warning : result.warnings) line += "; warning: " + warning;
    return line;
}
