#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/BenchmarkMeasurement.h"
#include "app/BenchmarkWorkload.h"
#include "app/BuildInfo.h"
#include "app/MachineInfo.h"

// One repetition's figures. Times in milliseconds.
struct RepetitionResult {
    double seconds = 0.0;
    double fps = 0.0;  // frames over the repetition's wall time
    double frameMedianMs = 0.0;
    double frameMeanMs = 0.0;
    double frameStdDevMs = 0.0;
    double frameMinMs = 0.0;
    double frameMaxMs = 0.0;
    // The rate of the slowest 1 % of frames (at least one): 1000 over their
    // mean time in ms.
    double onePercentLowFps = 0.0;
    double renderMedianMs = 0.0;
    double renderMeanMs = 0.0;
    double renderMinMs = 0.0;
    double renderMaxMs = 0.0;
    std::uint64_t rays = 0;
    double megaRaysPerSecond = 0.0;
    std::uint64_t checksum = 0;
};

enum class ChecksumStatus {
    Valid,       // the expected checksum, every repetition
    Invalid,     // another checksum, or repetitions that disagree
    Unverified,  // a custom workload: nothing to compare with
};

// A benchmark run's result: the score is the median of its repetitions'.
struct BenchmarkResult {
    std::uint32_t threads = 0;
    SimdTarget simd = SimdTarget::Sse2;
    std::vector<RepetitionResult> repetitions;
    double fps = 0.0;
    double megaRaysPerSecond = 0.0;
    double onePercentLowFps = 0.0;
    // Of the repetitions' frame rates: standard deviation over mean, and
    // (largest - smallest) over the median, in per cent.
    double cvPercent = 0.0;
    double spreadPercent = 0.0;
    std::uint64_t checksum = 0;  // the first repetition's
    ChecksumStatus status = ChecksumStatus::Unverified;
    std::vector<std::string> warnings;
};

// Repetitions spreading more than this (per cent) get a warning.
inline constexpr double maxSpreadPercent = 3.0;
// A 1-minute load average at least this high before the run gets a warning.
inline constexpr double busyLoadAverage = 1.0;

// The figures of a measurement, its checksum checked against `expected`
// (none: unverified), and the warnings that bear on it.
BenchmarkResult summariseBenchmark(const BenchmarkWorkload& workload,
                                   const BenchmarkMeasurement& measurement,
                                   const std::optional<std::uint64_t>& expected,
                                   const BuildInfo& build, const MachineInfo& machine);

// The frozen summary line of format version 1 (the version changes with
// any change to it):
// "kestonia-benchmark 1: NAME, T threads, SIMD: F fps, R Mrays/s (median of
// N, 1 % low L fps, cv C %), checksum HEX STATUS", then "; warning: TEXT" for
// each warning. NAME has no blanks; F, R, L and C have one decimal; STATUS is
// valid, invalid or unverified.
std::string benchmarkSummaryLine(const BenchmarkWorkload& workload, const BenchmarkResult& result);

inline constexpr int benchmarkFormatVersion = 1;

const char* checksumStatusName(ChecksumStatus status);
