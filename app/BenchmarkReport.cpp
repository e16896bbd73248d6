/*
 * Turns a finished BenchmarkReport into text, either a nested JSON document or a flat CSV table.
 * The JSON side builds separate objects for the program, the machine, the workload and each run,
 * and benchmarkJson joins them; the CSV side writes one row per repetition and repeats the shared
 * fields on it. Both give a measured value the same number of decimals and write checksums through
 * checksumText, so the two formats can be compared. The report is only read, and no state is kept
 * between calls.
 */
#include "app/BenchmarkReport.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/FrameChecksum.h"

namespace {

using Json = nlohmann::ordered_json;

// Measured values keep the digits that mean something, not the binary
// fraction's seventeen.
double rounded(double value, int decimals) {
    // Shifts the wanted decimals in front of the point, rounds and shifts back: 59.9482 with 2
    // decimals becomes 5994.82, then 5995, then 59.95. Halves round away from zero.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Starts from an explicit array, so that an empty list is written as [] and not as null.
Json simdNames(const std::vector<SimdTarget>& targets) {
    Json names = Json::array();
    for (SimdTarget target : targets) names.push_back(std::string(simdTargetName(target)));
    return names;
}

Json programJson(const BuildInfo& build) {
    return Json{{"name", "kestonia"},
                {"version", build.version},
                {"commit", build.commit},
                {"compiler", build.compiler},
                {"build_type", build.buildType},
                {"flags", build.flags},
                {"optimised", build.optimised},
                {"instrumented", build.instrumented}};
}

// Optional parts keep their key: no core types give an empty array, no caches an empty object, and
// an unknown load average is null, so a reader can rely on every key being there.
Json machineJson(const MachineInfo& machine) {
    Json coreTypes = Json::array();
    for (const MachineInfo::CoreType& type : machine.coreTypes) {
        coreTypes.push_back({{"name", type.name}, {"cores", type.cores}});
    }
    Json caches = Json::object();
    for (const MachineInfo::Cache& cache : machine.caches) {
        // The level is the key, so a second entry of the same level would replace the first; the
        // number of caches on a level is carried by "count".
        caches[cache.level] = {{"bytes", cache.bytes}, {"count", cache.count}};
    }
    Json load = nullptr;
    // Null says that no load average was available, which differs from a measured load of 0.
    if (machine.loadAverage) {
        load = Json::array();
        for (double value : *machine.loadAverage) load.push_back(rounded(value, 2));
    }
    // "hybrid" is not stored in MachineInfo but derived: a machine counts as hybrid as soon as it
    // lists any core types.
    return Json{{"processor", machine.processor},
                {"vendor", machine.vendor},
                {"logical_processors", machine.logicalProcessors},
                {"physical_cores", machine.physicalCores},
                {"packages", machine.packages},
                {"hybrid", !machine.coreTypes.empty()},
                {"core_types", coreTypes},
                {"caches", caches},
                {"memory_bytes", machine.memoryBytes},
                {"simd_available", simdNames(machine.simdTargets)},
                {"operating_system", machine.operatingSystem},
                {"kernel", machine.kernel},
                {"load_average_before", load}};
}

// The start time and time step are written unrounded, unlike the measured values, because they
// determine which moments of the flight are drawn. The expected checksum is null when there is
// none to compare with.
Json workloadJson(const BenchmarkWorkload& workload) {
    return Json{{"name", workload.name},
                {"width", workload.width},
                {"height", workload.height},
                {"warm_up_frames", workload.warmUpFrames},
                {"frames", workload.frames},
                {"repetitions", workload.repetitions},
                {"start_time", workload.startTime},
                {"time_step", workload.timeStep},
                {"trace_all", workload.traceAll},
                {"custom", workload.custom},
                {"expected_checksum", workload.expectedChecksum
                                          ? Json(checksumText(*workload.expectedChecksum))
                                          : Json(nullptr)}};
}

// Times get 3 or 4 decimals and rates 2, while the ray count is an exact integer. The checksum
// goes out as text because many JSON readers hold numbers as doubles, which are exact only up to
// 2^53, and a 64-bit checksum can be larger.
Json repetitionJson(const RepetitionResult& repetition) {
    return Json{{"seconds", rounded(repetition.seconds, 4)},
                {"fps", rounded(repetition.fps, 2)},
                {"frame_time_ms",
                 {{"median", rounded(repetition.frameMedianMs, 3)},
                  {"mean", rounded(repetition.frameMeanMs, 3)},
                  {"stddev", rounded(repetition.frameStdDevMs, 3)},
                  {"min", rounded(repetition.frameMinMs, 3)},
                  {"max", rounded(repetition.frameMaxMs, 3)}}},
                {"one_percent_low_fps", rounded(repetition.onePercentLowFps, 2)},
                {"render_time_ms",
                 {{"median", rounded(repetition.renderMedianMs, 3)},
                  {"mean", rounded(repetition.renderMeanMs, 3)},
                  {"min", rounded(repetition.renderMinMs, 3)},
                  {"max", rounded(repetition.renderMaxMs, 3)}}},
                {"rays", repetition.rays},
                {"mrays_per_second", rounded(repetition.megaRaysPerSecond, 2)},
                {"checksum", checksumText(repetition.checksum)}};
}

// The "score" holds the figures taken over all repetitions, and the repetitions follow in the
// order they were drawn. The summary line is made again from the same result, so it repeats what
// was printed during the run.
Json runJson(const BenchmarkWorkload& workload, const BenchmarkResult& run) {
    Json repetitions = Json::array();
    for (const RepetitionResult& repetition : run.repetitions) {
        repetitions.push_back(repetitionJson(repetition));
    }
    // "valid" is true for an unverified run too: it means that nothing contradicted the checksum,
    // and "status" tells whether one was there to compare with.
    return Json{{"threads", run.threads},
                {"simd", std::string(simdTargetName(run.simd))},
                {"score",
                 {{"fps", rounded(run.fps, 2)},
                  {"mrays_per_second", rounded(run.megaRaysPerSecond, 2)},
                  {"one_percent_low_fps", rounded(run.onePercentLowFps, 2)},
                  {"cv_percent", rounded(run.cvPercent, 2)},
                  {"spread_percent", rounded(run.spreadPercent, 2)}}},
                {"repetitions", repetitions},
                {"checksum", checksumText(run.checksum)},
                {"status", checksumStatusName(run.status)},
                {"valid", run.status != ChecksumStatus::Invalid},
                {"warnings", run.warnings},
                {"summary", benchmarkSummaryLine(workload, run)}};
}

// Quotes a field only when a comma, quote or line break would otherwise split it. Inner quotes are
// doubled, so the text a "b", c becomes "a ""b"", c" with its outer quotes. Text from the system
// or the build has to pass through here, or one comma would shift all the columns after it.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Keeps trailing zeros, unlike the JSON side: 2.5 with 3 decimals is 2.500 here and 2.5 there.
// Text beyond 63 characters would be cut by the buffer.
std::string number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// The top-level "valid" is the report's own, set by the caller, and covers a sweep whose runs
// differ from each other; the runs' own flags cannot show that. Keys appear in the order written
// here, since Json is the ordered variant.
std::string benchmarkJson(const BenchmarkReport& report) {
    Json runs = Json::array();
    for (const BenchmarkResult& run : report.runs) runs.push_back(runJson(report.workload, run));
    const Json document{{"format", "kestonia-benchmark"},
                        {"version", benchmarkFormatVersion},
                        {"valid", report.valid},
                        {"sweep", report.sweep},
                        {"program", programJson(report.build)},
                        {"machine", machineJson(report.machine)},
                        {"workload", workloadJson(report.workload)},
                        {"runs", runs}};
    // Names from the system (a processor's, an operating system's) may hold
    // bytes that are not UTF-8; they are replaced rather than refused.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string benchmarkCsv(const BenchmarkReport& report) {
    // The names must stay in step with `fields` below, 41 of each in the same order; nothing
    // checks this, and a column added to one alone would mislabel the rest.
    const char* header =
        "format_version,workload,width,height,warm_up_frames,frames,trace_all,custom,threads,"
        "simd,repetition,seconds,fps,frame_median_ms,frame_mean_ms,frame_stddev_ms,"
        "frame_min_ms,frame_max_ms,one_percent_low_fps,render_median_ms,render_mean_ms,rays,"
        "mrays_per_second,checksum,run_fps,run_mrays_per_second,run_one_percent_low_fps,"
        "run_cv_percent,run_spread_percent,status,expected_checksum,warnings,program_version,"
        "commit,compiler,build_type,processor,logical_processors,physical_cores,"
        "operating_system,kernel\n";
    std::string csv = header;
    const BenchmarkWorkload& workload = report.workload;
    for (const BenchmarkResult& run : report.runs) {
        // A run's warnings share one column, joined by "; ". A warning may contain a comma, as the
        // one about the spread does, so the joined text is quoted by csvField further down.
        std::string warnings;
        for (const std::string& warning : run.warnings) {
            if (!warnings.empty()) warnings += "; ";
            warnings += warning;
        }
        // A run without repetitions adds no row. Repetitions are numbered from 1 in the output.
        for (std::size_t i = 0; i < run.repetitions.size(); ++i) {
            const RepetitionResult& repetition = run.repetitions[i];
            // Columns that start with "run_", and the status and warnings, belong to the whole run
            // and are equal on each of its rows; averaging them over rows would weight a run by
            // its repetitions. An absent expected checksum leaves its field empty.
            const std::vector<std::string> fields{
                std::to_string(benchmarkFormatVersion),
                csvField(workload.name),
                std::to_string(workload.width),
                std::to_string(workload.height),
                std::to_string(workload.warmUpFrames),
                std::to_string(workload.frames),
                workload.traceAll ? "true" : "false",
                workload.custom ? "true" : "false",
                std::to_string(run.threads),
                std::string(simdTargetName(run.simd)),
                std::to_string(i + 1),
                number(repetition.seconds, 4),
                number(repetition.fps, 2),
                number(repetition.frameMedianMs, 3),
                number(repetition.frameMeanMs, 3),
                number(repetition.frameStdDevMs, 3),
                number(repetition.frameMinMs, 3),
                number(repetition.frameMaxMs, 3),
                number(repetition.onePercentLowFps, 2),
                number(repetition.renderMedianMs, 3),
                number(repetition.renderMeanMs, 3),
                std::to_string(repetition.rays),
                number(repetition.megaRaysPerSecond, 2),
                checksumText(repetition.checksum),
                number(run.fps, 2),
                number(run.megaRaysPerSecond, 2),
                number(run.onePercentLowFps, 2),
                number(run.cvPercent, 2),
                number(run.spreadPercent, 2),
                checksumStatusName(run.status),
                workload.expectedChecksum ? checksumText(*workload.expectedChecksum) : "",
                csvField(warnings),
                csvField(report.build.version),
                csvField(report.build.commit),
                csvField(report.build.compiler),
                csvField(report.build.buildType),
                csvField(report.machine.processor),
                std::to_string(report.machine.logicalProcessors),
                std::to_string(report.machine.physicalCores),
                csvField(report.machine.operatingSystem),
                csvField(report.machine.kernel)};
            for (std::size_t f = 0; f < fields.size(); ++f) {
                // The comma goes before every field but the first, so a row does not end in a
                // stray empty column.
                if (f > 0) csv += ',';
                csv += fields[f];
            }
            csv += '\n';
        }
    }
    return csv;
}
