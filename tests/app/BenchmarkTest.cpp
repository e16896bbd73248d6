/*
 * Checks the benchmark's path from a named workload to the printed report, without rendering a
 * frame. Helpers fill in the build, machine and timing records by hand, so the expected figures
 * can be worked out on paper. summariseBenchmark turns these records into a result with its score,
 * checksum status and warnings, and the summary line, the JSON and the CSV are then written from
 * that result. The helpers' defaults describe a quiet run, with an optimised build, low load and
 * as many threads as processors, so that a test brings about a warning by changing one of them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/BenchmarkReport.h"
#include "app/BenchmarkResult.h"
#include "app/BenchmarkWorkload.h"
#include "app/FrameChecksum.h"

namespace {

BuildInfo optimisedBuild() {
    BuildInfo build;
    build.version = "1.0.0";
    build.commit = "0123456789ab";
    build.compiler = "GCC 12";
    build.buildType = "Release";
    build.flags = "-O3";
    build.optimised = true;
    return build;
}

// The default of 8 processors equals the default of 8 threads in measurementOf, so a test that
// sets neither gets no warning about threads. The first load figure, 0.1, is low enough to raise
// none about load.
MachineInfo calmMachine(std::uint32_t processors = 8) {
    MachineInfo machine;
    machine.processor = "Test CPU";
    machine.logicalProcessors = processors;
    machine.physicalCores = processors;
    machine.simdTargets = {SimdTarget::Sse2, SimdTarget::Avx2};
    machine.loadAverage = std::vector<double>{0.1, 0.2, 0.3};
    return machine;
}

// A repetition of `frames` frames of `ms` milliseconds each, the last
// `slow` of them taking `slowMs` instead.
RepetitionTimes repetition(std::size_t frames, double ms, std::uint64_t checksum,
                           std::size_t slow = 0, double slowMs = 0.0) {
    RepetitionTimes times;
    for (std::size_t i = 0; i < frames; ++i) {
        // With slow = 0 the test i + 0 >= frames never holds, so every frame takes ms. With frames
        // = 100 and slow = 1 only i = 99 reaches 100 and takes slowMs.
        const double seconds = (i + slow >= frames ? slowMs : ms) / 1000.0;
        times.frameSeconds.push_back(seconds);
        // Rendering gets half of the frame, so the two medians cannot be mistaken for each other:
        // a 10 ms frame gives 5 ms.
        times.renderSeconds.push_back(seconds / 2.0);
        times.totalSeconds += seconds;
    }
    // Together 4,000,000 rays per repetition, however many frames it has. In 1.03 s that is about
    // 3.88 million rays per second.
    times.rays.cameraRays = 1'000'000;
    times.rays.shadowRays = 3'000'000;
    times.checksum = checksum;
    return times;
}

BenchmarkMeasurement measurementOf(std::vector<RepetitionTimes> repetitions,
                                   std::uint32_t threads = 8) {
    BenchmarkMeasurement measurement;
    measurement.threads = threads;
    measurement.simd = SimdTarget::Avx2;
    measurement.repetitions = std::move(repetitions);
    return measurement;
}

// Relies on 640x480 being a named workload, as the optional is dereferenced without a test.
BenchmarkWorkload workload() { return *benchmarkWorkloadNamed("640x480"); }

TEST(BenchmarkWorkload, NamedWorkloadsAndTheirProblems) {
    for (std::string_view name : benchmarkWorkloadNames()) {
        const std::optional<BenchmarkWorkload> named = benchmarkWorkloadNamed(name);
        ASSERT_TRUE(named);
        EXPECT_EQ(named->name, name);
        EXPECT_GE(named->repetitions, 3u);
        EXPECT_GT(named->frames, 0u);
        EXPECT_TRUE(named->expectedChecksum);
        EXPECT_EQ(benchmarkWorkloadProblem(name), "");
        EXPECT_EQ(std::to_string(named->width) + "x" + std::to_string(named->height), name);
    }
    EXPECT_TRUE(benchmarkWorkloadNamed(defaultBenchmarkWorkload));
    EXPECT_FALSE(benchmarkWorkloadNamed("800x600"));
    EXPECT_EQ(benchmarkWorkloadProblem("800x600"),
              "expected 640x480, 1920x1080 or 3840x2160, got '800x600'");
    // Tracing every pixel draws other pictures, with a checksum of their own.
    const BenchmarkWorkload traced = *benchmarkWorkloadNamed("1920x1080", true);
    EXPECT_EQ(traced.name, "1920x1080-trace-all");
    EXPECT_NE(traced.expectedChecksum, benchmarkWorkloadNamed("1920x1080")->expectedChecksum);
    // Resizing keeps the frame count and the trace-all suffix but drops the expected checksum,
    // which belongs to pictures of the original size. With nothing to compare against, such a run
    // can be unverified or invalid but not valid.
    const BenchmarkWorkload resized = resizedWorkload(traced, 800, 600);
    EXPECT_EQ(resized.name, "800x600-custom-trace-all");
    EXPECT_TRUE(resized.custom);
    EXPECT_FALSE(resized.expectedChecksum);
    EXPECT_EQ(resized.frames, traced.frames);
}

TEST(FrameChecksum, ChainsFramesInOrderAndPrintsSixteenDigits) {
    const std::vector<std::uint32_t> a{1, 2, 3}, b{4, 5, 6};
    // The same two frames in either order must give different values, which a plain sum or XOR
    // over the frames would not do.
    FrameChecksum ab, ba, aa;
    ab.add(a.data(), a.size());
    ab.add(b.data(), b.size());
    ba.add(b.data(), b.size());
    ba.add(a.data(), a.size());
    aa.add(a.data(), a.size());
    aa.add(a.data(), a.size());
    EXPECT_NE(ab.value(), ba.value());
    EXPECT_NE(aa.value(), ab.value());
    EXPECT_EQ(checksumText(0xabcULL), "0000000000000abc");
    std::uint64_t value = 0;
    EXPECT_TRUE(parseChecksum(checksumText(ab.value()), value));
    EXPECT_EQ(value, ab.value());
    EXPECT_TRUE(parseChecksum("DCFFF64AEE318BFF", value));
    EXPECT_EQ(value, 0xdcfff64aee318bffULL);
    // Exactly sixteen hex digits are required. The last text has sixteen characters, but its plus
    // sign, which a general number parser would take, is not a digit.
    for (const char* bad :
         {"", "abc", "0123456789abcdefa", "0123456789abcdeg", "+123456789abcdef"}) {
        EXPECT_FALSE(parseChecksum(bad, value)) << bad;
    }
}

TEST(BenchmarkResult, FiguresOfTheRepetitions) {
    // 100 frames of 10 ms, the slowest one 40 ms: 1 % low is that frame.
    const BenchmarkResult result =
        summariseBenchmark(workload(),
                           measurementOf({repetition(100, 10.0, 7, 1, 40.0),
                                          repetition(100, 10.0, 7), repetition(100, 11.0, 7)}),
                           7, optimisedBuild(), calmMachine());
    ASSERT_EQ(result.repetitions.size(), 3u);
    const RepetitionResult& first = result.repetitions[0];
    // 99 frames of 10 ms and one of 40 ms add up to 0.99 + 0.04 = 1.03 s, and 100 / 1.03 is about
    // 97.09 fps. The single slow frame does not move the median from 10 ms.
    EXPECT_NEAR(first.seconds, 1.03, 1e-9);
    EXPECT_NEAR(first.fps, 100 / 1.03, 1e-9);
    EXPECT_NEAR(first.frameMedianMs, 10.0, 1e-9);
    EXPECT_NEAR(first.frameMaxMs, 40.0, 1e-9);
    // One percent of 100 frames is one frame, and 1 / 0.040 s is 25 fps.
    EXPECT_NEAR(first.onePercentLowFps, 25.0, 1e-9);
    EXPECT_NEAR(first.renderMedianMs, 5.0, 1e-9);
    EXPECT_EQ(first.rays, 4'000'000u);
    EXPECT_NEAR(first.megaRaysPerSecond, 4.0 / 1.03, 1e-9);
    // The score is the median repetition's.
    EXPECT_NEAR(result.fps, 100 / 1.03, 1e-9);
    EXPECT_GT(result.cvPercent, 0.0);
    // The repetitions run at 97.09, 100 and 90.91 fps, so the first one is the median. The spread
    // is fastest minus slowest over that median: 9.09 / 97.09 is 9.36 %, which the warning prints
    // as 9.4 %.
    EXPECT_NEAR(result.spreadPercent, 100.0 * (100 - 100 / 1.1) / (100 / 1.03), 1e-9);
    EXPECT_EQ(result.status, ChecksumStatus::Valid);
    // Spread over 3 %: the only warning on a calm machine.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0], "the repetitions spread 9.4 %, more than 3 %");
}

TEST(BenchmarkResult, ChecksumStatus) {
    struct Case {
        std::vector<std::uint64_t> checksums;
        std::optional<std::uint64_t> expected;
        ChecksumStatus status;
    };
    // Valid needs both agreement between the repetitions and a match with the expected value.
    // Without an expected value agreement is only unverified, while disagreement is still invalid,
    // as in the last row.
    const Case cases[] = {
        {{5, 5, 5}, 5, ChecksumStatus::Valid},
        {{5, 5, 5}, 6, ChecksumStatus::Invalid},
        {{5, 6, 5}, 5, ChecksumStatus::Invalid},
        {{5, 5, 5}, std::nullopt, ChecksumStatus::Unverified},
        {{5, 6, 5}, std::nullopt, ChecksumStatus::Invalid},
    };
    for (const Case& c : cases) {
        std::vector<RepetitionTimes> repetitions;
        for (std::uint64_t checksum : c.checksums)
            repetitions.push_back(repetition(10, 5.0, checksum));
        const BenchmarkResult result = summariseBenchmark(
            workload(), measurementOf(repetitions), c.expected, optimisedBuild(), calmMachine());
        EXPECT_EQ(result.status, c.status);
        // In the rows with 5, 6, 5 the reported checksum is 5 too, the value of the first
        // repetition.
        EXPECT_EQ(result.checksum, 5u);
    }
}

TEST(BenchmarkResult, WarningsOfBuildThreadsAndLoad) {
    BuildInfo debug = optimisedBuild();
    debug.optimised = false;
    debug.instrumented = true;
    MachineInfo busy = calmMachine(16);
    busy.loadAverage = std::vector<double>{2.5, 1.0, 0.5};
    // Equal repetitions have no spread, so the list holds just the four causes set up above. The
    // whole vector is compared, which also fixes the order: build, sanitizers, threads, load.
    const BenchmarkResult result = summariseBenchmark(
        workload(),
        measurementOf({repetition(10, 5.0, 1), repetition(10, 5.0, 1), repetition(10, 5.0, 1)}, 1),
        1, debug, busy);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                   "the program is not an optimised build",
                                   "the program is built with sanitizers",
                                   "one thread on a machine of 16",
                                   "load average 2.50 before the run: other programs were busy",
                               }));
    // More threads than processors has a text of its own. One repetition is enough here and gives
    // no spread warning.
    const BenchmarkResult oversubscribed =
        summariseBenchmark(workload(), measurementOf({repetition(10, 5.0, 1)}, 32), 1,
                           optimisedBuild(), calmMachine(16));
    EXPECT_EQ(oversubscribed.warnings, std::vector<std::string>{"32 threads on a machine of 16"});
}

TEST(BenchmarkResult, TheSummaryLineOfVersionOne) {
    // Filled in by hand, without summariseBenchmark, so that only the formatting is tested: 257.14
    // prints as 257.1, 98.26 as 98.3 and 231.04 as 231.0.
    BenchmarkResult result;
    result.threads = 15;
    result.simd = SimdTarget::Avx512;
    // Only the number of repetitions reaches the line, as "median of 3", so empty ones will do.
    result.repetitions.resize(3);
    result.fps = 257.14;
    result.megaRaysPerSecond = 98.26;
    result.onePercentLowFps = 231.04;
    result.cvPercent = 1.23;
    result.checksum = 0x3fa9000000000001ULL;
    result.status = ChecksumStatus::Valid;
    const BenchmarkWorkload named = *benchmarkWorkloadNamed("1920x1080");
    EXPECT_EQ(benchmarkSummaryLine(named, result),
              "kestonia-benchmark 1: 1920x1080, 15 threads, avx512: 257.1 fps, 98.3 Mrays/s "
              "(median of 3, 1 % low 231.0 fps, cv 1.2 %), checksum 3fa9000000000001 valid");
    // The same result with three fields changed: the thread count turns singular, and each warning
    // is appended with its own prefix in list order.
    result.threads = 1;
    result.status = ChecksumStatus::Invalid;
    result.warnings = {"one thread on a machine of 15", "load average 3.00 before the run"};
    EXPECT_EQ(benchmarkSummaryLine(named, result),
              "kestonia-benchmark 1: 1920x1080, 1 thread, avx512: 257.1 fps, 98.3 Mrays/s "
              "(median of 3, 1 % low 231.0 fps, cv 1.2 %), checksum 3fa9000000000001 invalid; "
              "warning: one thread on a machine of 15; warning: load average 3.00 before the run");
}

BenchmarkReport sampleReport() {
    BenchmarkReport report;
    report.sweep = "none";
    report.workload = workload();
    report.build = optimisedBuild();
    report.machine = calmMachine();
    report.machine.caches = {{"l1d", 32768, 8}, {"l3", 33554432, 1}};
    // Holds both quotes and a comma, so the JSON has to escape it and the CSV has to quote it.
    report.machine.processor = "Odd \"name\", with a comma";
    // Has to come after the fields above, since the summary is made from the report's own
    // workload, build and machine. Twenty frames of 5.0, 5.5 and 6.0 ms take 0.10, 0.11 and 0.12
    // s, which is 200, 181.82 and 166.67 fps.
    report.runs.push_back(summariseBenchmark(
        report.workload,
        measurementOf({repetition(20, 5.0, 9), repetition(20, 5.5, 9), repetition(20, 6.0, 9)}),
        report.workload.expectedChecksum, report.build, report.machine));
    return report;
}

TEST(BenchmarkReport, JsonHoldsTheWholeResult) {
    const BenchmarkReport report = sampleReport();
    const nlohmann::json json = nlohmann::json::parse(benchmarkJson(report));
    EXPECT_EQ(json["format"], "kestonia-benchmark");
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["valid"], true);
    EXPECT_EQ(json["sweep"], "none");
    EXPECT_EQ(json["program"]["version"], "1.0.0");
    EXPECT_EQ(json["program"]["commit"], "0123456789ab");
    EXPECT_EQ(json["program"]["build_type"], "Release");
    EXPECT_EQ(json["program"]["optimised"], true);
    const auto& machine = json["machine"];
    EXPECT_EQ(machine["processor"], "Odd \"name\", with a comma");
    EXPECT_EQ(machine["logical_processors"], 8);
    EXPECT_EQ(machine["hybrid"], false);
    EXPECT_EQ(machine["caches"]["l1d"]["bytes"], 32768);
    EXPECT_EQ(machine["caches"]["l3"]["count"], 1);
    EXPECT_EQ(machine["simd_available"], (nlohmann::json{"sse2", "avx2"}));
    EXPECT_EQ(machine["load_average_before"].size(), 3u);
    const auto& workloadJson = json["workload"];
    EXPECT_EQ(workloadJson["name"], "640x480");
    EXPECT_EQ(workloadJson["width"], 640);
    EXPECT_EQ(workloadJson["frames"], report.workload.frames);
    EXPECT_EQ(workloadJson["time_step"], report.workload.timeStep);
    EXPECT_EQ(workloadJson["expected_checksum"], checksumText(*report.workload.expectedChecksum));
    ASSERT_EQ(json["runs"].size(), 1u);
    const auto& run = json["runs"][0];
    EXPECT_EQ(run["threads"], 8);
    EXPECT_EQ(run["simd"], "avx2");
    EXPECT_EQ(run["status"], "invalid");  // the made-up checksum 9 is not the workload's
    EXPECT_EQ(run["valid"], false);
    EXPECT_EQ(run["checksum"], "0000000000000009");
    EXPECT_EQ(run["summary"], benchmarkSummaryLine(report.workload, report.runs[0]));
    // The median repetition's 20 / 0.11 is 181.8181 fps, and the JSON holds it rounded to two
    // decimals.
    EXPECT_DOUBLE_EQ(run["score"]["fps"].get<double>(), 181.82);
    ASSERT_EQ(run["repetitions"].size(), 3u);
    const auto& second = run["repetitions"][1];
    EXPECT_DOUBLE_EQ(second["frame_time_ms"]["median"].get<double>(), 5.5);
    EXPECT_DOUBLE_EQ(second["render_time_ms"]["median"].get<double>(), 2.75);
    for (const char* field :
         {"seconds", "fps", "one_percent_low_fps", "rays", "mrays_per_second"}) {
        EXPECT_TRUE(second[field].is_number()) << field;
    }
    for (const char* field : {"mean", "stddev", "min", "max"}) {
        EXPECT_TRUE(second["frame_time_ms"][field].is_number()) << field;
    }
}

TEST(BenchmarkReport, CsvHasARowPerRepetitionAndQuotesItsFields) {
    const std::string csv = benchmarkCsv(sampleReport());
    std::istringstream lines(csv);
    std::string header;
    std::getline(lines, header);
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the text.
    EXPECT_EQ(header.rfind("format_version,workload,width,height,", 0), 0u);
    std::vector<std::string> rows;
    for (std::string row; std::getline(lines, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rfind("1,640x480,640,480,", 0), 0u);
    EXPECT_NE(rows[0].find(",\"Odd \"\"name\"\", with a comma\","), std::string::npos);
    // Every row has the header's number of fields, the quoted comma aside.
    const auto fields = [](const std::string& text) {
        std::size_t count = 1;
        bool quoted = false;
        for (char c : text) {
            // A doubled quote flips the flag twice and leaves it as it was, so a comma after it
            // still counts as inside the field.
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) ++count;
        }
        return count;
    };
    for (const std::string& row : rows) EXPECT_EQ(fields(row), fields(header));
}

}  // namespace
