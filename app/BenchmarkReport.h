#pragma once

#include <string>
#include <vector>

#include "app/BenchmarkResult.h"
#include "app/BenchmarkWorkload.h"
#include "app/BuildInfo.h"
#include "app/MachineInfo.h"

// Everything a benchmark invocation records: one run, or one per target or
// thread count of a sweep, all of the same workload.
struct BenchmarkReport {
    std::string sweep;  // "none", "simd" or "threads"
    BenchmarkWorkload workload;
    BuildInfo build;
    MachineInfo machine;
    std::vector<BenchmarkResult> runs;
    // False when any run's checksum is invalid, or a sweep's runs differ.
    bool valid = true;
};

// The whole report as one JSON document (format "kestonia-benchmark", the
// summary line's version), ending in a line feed.
std::string benchmarkJson(const BenchmarkReport& report);

// The whole report as CSV: a header row, then one row per repetition of
// each run, with the run's, the workload's, the program's and the machine's
// fields repeated on each.
std::string benchmarkCsv(const BenchmarkReport& report);
