#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A fixed piece of work for the benchmark: the demo's flight on the
// fixed-step clock from a fixed start, drawn offscreen. The first frames warm
// the caches, the threads and the processor's clock and are not counted;
// then the timed frames are drawn `repetitions` times, each time from the
// start, so that every repetition draws the same pictures.
struct BenchmarkWorkload {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t warmUpFrames = 0;
    std::uint32_t frames = 0;  // timed, in each repetition
    std::uint32_t repetitions = 0;
    double startTime = 0.0;  // the fixed clock's first reading, seconds
    double timeStep = 0.0;   // seconds per frame
    bool traceAll = false;
    // Not one of the named workloads: its size was given (--size).
    bool custom = false;
    // The checksum of the timed frames as this program draws them; none
    // for a custom workload.
    std::optional<std::uint64_t> expectedChecksum;
};

// The named workloads, smallest first.
std::span<const std::string_view> benchmarkWorkloadNames();
// The workload run when --benchmark names none.
inline constexpr std::string_view defaultBenchmarkWorkload = "1920x1080";

// A named workload, with --trace-all's own checksum when `traceAll`; nothing
// for an unknown name.
std::optional<BenchmarkWorkload> benchmarkWorkloadNamed(std::string_view name,
                                                        bool traceAll = false);

// The named workload's frames and clock at another size (a custom workload,
// named after its size and marked as such).
BenchmarkWorkload resizedWorkload(const BenchmarkWorkload& base, std::uint32_t width,
                                  std::uint32_t height);

// "expected 640x480, 1920x1080 or 3840x2160, got 'NAME'", or an empty string
// for a known name.
std::string benchmarkWorkloadProblem(std::string_view name);
