#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "app/BenchmarkWorkload.h"
#include "render/sample/RayCounters.h"
#include "render/simd/SimdTarget.h"

// How one benchmark run is drawn besides its workload.
struct BenchmarkSettings {
    std::uint32_t threads = 1;
    SimdTarget simd = SimdTarget::Sse2;
    // The one folder the images are read from, or the usual search.
    std::optional<std::filesystem::path> dataDir;
    // The frame-rate text's enlargement, for a picture shown scaled down.
    std::uint32_t textScale = 1;
};

// What one repetition records: every frame's wall time from the frame shown
// before (the first from the repetition's start) and its render step's, in
// seconds, the rays its frames cast and the checksum of its pictures.
struct RepetitionTimes {
    std::vector<double> frameSeconds;
    std::vector<double> renderSeconds;
    double totalSeconds = 0.0;
    RayCounters rays;
    std::uint64_t checksum = 0;
};

struct BenchmarkMeasurement {
    std::uint32_t threads = 0;
    SimdTarget simd = SimdTarget::Sse2;
    std::vector<RepetitionTimes> repetitions;
};

// Draws the workload: the warm-up frames, then each repetition, the whole
// frame of the demo each time (render, checksum, logo, frame-rate text,
// presentation), with the frame shown while the threads draw the next when
// there is more than one. Nothing when the window cannot be opened (the
// reason is on `err`). Allocates nothing per frame beyond what the demo does.
std::optional<BenchmarkMeasurement> measureBenchmark(const BenchmarkWorkload& workload,
                                                     const BenchmarkSettings& settings,
                                                     std::ostream& err);
