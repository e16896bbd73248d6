/*
 * Turns the options into a workload, draws it once or as a sweep, and ends in a verdict and an
 * exit code. runBenchmark fills one BenchmarkReport step by step: the workload, build and machine
 * come first, because a vector sweep takes its list of runs from the machine's targets, and then
 * one summarised result is added per run. checksumProblem judges the collected results before
 * writeReport turns them into JSON or CSV, so that the document carries the verdict.
 */
#include "app/Benchmark.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/BenchmarkMeasurement.h"
#include "app/BenchmarkReport.h"
#include "app/FrameChecksum.h"
#include "app/OutputFile.h"

namespace {

// Precondition: options.benchmark is set, if only to an empty text that stands for the default
// workload, and names a workload the lookup knows; both are dereferenced here as they are.
BenchmarkWorkload workloadFor(const Options& options) {
    BenchmarkWorkload workload = *benchmarkWorkloadNamed(
        options.benchmark->empty() ? std::string(defaultBenchmarkWorkload) : *options.benchmark,
        options.traceAll);
    // Only the width tells whether a size was given; the height is taken along with it. A size
    // equal to the workload's own skips resizedWorkload, so the workload stays exactly as it was
    // looked up.
    if (options.width != 0 && (static_cast<std::uint32_t>(options.width) != workload.width ||
                               static_cast<std::uint32_t>(options.height) != workload.height)) {
        workload = resizedWorkload(workload, static_cast<std::uint32_t>(options.width),
                                   static_cast<std::uint32_t>(options.height));
    }
    // Comes after the resizing, so that a checksum given in the options replaces whatever the
    // looked-up or resized workload holds.
    if (options.expectChecksum) workload.expectedChecksum = options.expectChecksum;
    return workload;
}

// 1, 2, 4, ... and every hardware thread.
std::vector<std::uint32_t> sweptThreadCounts(std::uint32_t hardware) {
    std::vector<std::uint32_t> counts;
    // Stops short of the hardware count, which is added once below, so a power of two is not
    // listed twice: 8 gives 1, 2, 4, 8 and 12 gives 1, 2, 4, 8, 12. With 1 the loop adds nothing
    // and the list is just 1.
    for (std::uint32_t count = 1; count < hardware; count *= 2) counts.push_back(count);
    counts.push_back(hardware);
    return counts;
}

// The sweep's table: one row per run, its fps and checksum, and for a thread
// sweep the speed-up over the first run and the efficiency per thread.
std::string sweepTable(const BenchmarkReport& report) {
    const bool threads = report.sweep == "threads";
    std::string table = threads ? "threads       fps  speed-up  efficiency  checksum\n"
                                : "target        fps  checksum\n";
    const double first = report.runs.empty() ? 0.0 : report.runs.front().fps;
    for (const BenchmarkResult& run : report.runs) {
        char row[160];
        if (threads) {
            // With 100 fps on the first run's one thread and 340 fps on 4, the speed-up is 3.40
            // and the efficiency 100 * 3.40 / 4 = 85 %. A first run of 0 fps gives 0 instead of a
            // division by zero.
            const double speedUp = first > 0.0 ? run.fps / first : 0.0;
            std::snprintf(row, sizeof row, "%7u %9.1f %9.2f %10.0f %%  %s\n", run.threads, run.fps,
                          speedUp, 100.0 * speedUp / run.threads,
                          checksumText(run.checksum).c_str());
        } else {
            std::snprintf(row, sizeof row, "%-7s %9.1f  %s\n",
                          std::string(simdTargetName(run.simd)).c_str(), run.fps,
                          checksumText(run.checksum).c_str());
        }
        table += row;
    }
    return table;
}

// The runs the options ask for: one, or one per target or thread count of a sweep.
std::vector<BenchmarkSettings> benchmarkRuns(const Options& options,
                                             const BenchmarkReport& report) {
    std::vector<BenchmarkSettings> runs;
    const SimdTarget chosen = options.simd ? *options.simd : widestSimdTarget();
    // The vector sweep is tested before the thread sweep, the same order in which runBenchmark
    // names the sweep; the two must stay alike or the report is labelled wrongly. This branch does
    // not use `chosen`.
    if (options.simdSweep) {
        for (SimdTarget target : report.machine.simdTargets) {
            runs.push_back({threadCount(options), target, options.dataDir, options.textScale});
        }
    } else if (options.threadSweep) {
        // Default options stand in for the caller's here, so nothing the caller set bounds the
        // sweep's top count.
        for (std::uint32_t count : sweptThreadCounts(threadCount(Options{}))) {
            runs.push_back({count, chosen, options.dataDir, options.textScale});
        }
    } else {
        runs.push_back({threadCount(options), chosen, options.dataDir, options.textScale});
    }
    return runs;
}

// The verdict: every run's pictures the expected ones, and one checksum for
// every run of a sweep; what is wrong when not, empty when valid.
std::string checksumProblem(const BenchmarkReport& report) {
    const BenchmarkWorkload& workload = report.workload;
    std::string problem;
    for (const BenchmarkResult& run : report.runs) {
        // The first invalid run is the one described; later ones are passed over.
        if (run.status != ChecksumStatus::Invalid || !problem.empty()) continue;
        const std::string where =
            report.sweep == "simd"      ? " on " + std::string(simdTargetName(run.simd))
            : report.sweep == "threads" ? " on " + std::to_string(run.threads) + " threads"
                                        : std::string();
        // An unexpected checksum is told first. Without one, the remaining cause of an invalid
        // status is repetitions that disagree, as summariseBenchmark sets it.
        if (workload.expectedChecksum && run.checksum != *workload.expectedChecksum) {
            problem = "checksum " + checksumText(run.checksum) + where + ", expected " +
                      checksumText(*workload.expectedChecksum);
        } else {
            problem = "the repetitions" + where + " drew different pictures";
        }
    }
    bool runsAgree = true;
    std::string each;
    for (const BenchmarkResult& run : report.runs) {
        runsAgree = runsAgree && run.checksum == report.runs.front().checksum;
        if (!each.empty()) each += ", ";
        each += (report.sweep == "threads" ? std::to_string(run.threads)
                                           : std::string(simdTargetName(run.simd))) +
                " " + checksumText(run.checksum);
    }
    // Matters when no checksum is expected: each run may then be consistent in itself and still
    // differ from the others. With an expected one, a differing run is already invalid above.
    if (problem.empty() && !runsAgree) problem = "the checksums differ (" + each + ")";
    return problem;
}

// The whole result as JSON or CSV, on stdout or into --output's file. False
// after one line when the file cannot be written.
bool writeReport(const Options& options, const BenchmarkReport& report, std::ostream& out,
                 std::ostream& err) {
    // Every format but "json" ends up as CSV, so the caller has to keep "text" away from here.
    const std::string document =
        options.benchmarkFormat == "json" ? benchmarkJson(report) : benchmarkCsv(report);
    if (!options.benchmarkOutput) {
        out << document << std::flush;
        return true;
    }
    std::string error;
    if (!writeOutputFile(*options.benchmarkOutput, document, error)) {
        err << "kestonia: cannot write '" << options.benchmarkOutput->string() << "': " << error
            << '\n';
        return false;
    }
    return true;
}

}  // namespace

int runBenchmark(const Options& options, std::ostream& out, std::ostream& err) {
    BenchmarkReport report;
    report.workload = workloadFor(options);
    report.build = thisBuild();
    // Read before the first frame: the load of other programs, not this one's.
    report.machine = describeMachine();
    report.sweep = options.simdSweep ? "simd" : options.threadSweep ? "threads" : "none";
    const BenchmarkWorkload& workload = report.workload;

    // The lines for people go where the report does not.
    const bool reportToStdout = options.benchmarkFormat != "text" && !options.benchmarkOutput;
    // JSON on stdout thus stays parseable when piped, with the summary lines on `err`; with
    // --output, or in the text format, they go to `out`.
    std::ostream& lines = reportToStdout ? err : out;
    for (const BenchmarkSettings& settings : benchmarkRuns(options, report)) {
        const std::optional<BenchmarkMeasurement> measurement =
            measureBenchmark(workload, settings, err);
        // Ends the whole sweep: the summary lines of earlier runs are already printed, but no
        // table or report follows.
        if (!measurement) return 1;
        report.runs.push_back(summariseBenchmark(workload, *measurement, workload.expectedChecksum,
                                                 report.build, report.machine));
        lines << benchmarkSummaryLine(workload, report.runs.back()) << '\n' << std::flush;
    }
    if (report.sweep != "none") lines << sweepTable(report) << std::flush;

    int exitCode = 0;
    if (const std::string problem = checksumProblem(report); !problem.empty()) {
        // Must be set before writeReport below, which puts it into the JSON.
        report.valid = false;
        err << "kestonia: benchmark " << workload.name << ": " << problem
            << ": the pictures are not the ones this program draws, the result is invalid\n";
        exitCode = benchmarkInvalidExitCode;
    }
    // An invalid result is still written out. If that writing fails, 1 is returned in place of
    // benchmarkInvalidExitCode.
    if (options.benchmarkFormat != "text" && !writeReport(options, report, out, err)) return 1;
    return exitCode;
}
