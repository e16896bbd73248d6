#pragma once

#include <iosfwd>

#include "app/Options.h"

// Exit code of a benchmark whose pictures were not the expected ones (its
// checksum differs from the program's, or between the runs of a sweep).
inline constexpr int benchmarkInvalidExitCode = 3;

// --benchmark: runs the workload (or a sweep of it over the vector targets
// or thread counts), prints the summary line and writes the report in the
// format asked for. Returns the exit code: 0, 1 when the window or the
// report file cannot be made, or benchmarkInvalidExitCode.
int runBenchmark(const Options& options, std::ostream& out, std::ostream& err);
