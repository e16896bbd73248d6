/*
 * Keeps a table of fixed benchmark flights and turns a row's name into a complete workload. A
 * lookup copies the row, picks the checksum that fits the trace mode and gives nothing for an
 * unknown name; a resize starts from an existing workload and drops what holds only at the old
 * size. The lookup and the error text both draw their names from the table.
 */
#include "app/BenchmarkWorkload.h"

#include <array>

namespace {

struct NamedWorkload {
    std::string_view name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t warmUpFrames;
    std::uint32_t frames;
    // Seconds of the clock per frame. Times `frames` it must stay 62.5 (1250 x 0.05, 250 x 0.25,
    // 80 x 0.78125), and a change to either alters the pictures, so both checksums change with it.
    double timeStep;
    // The chained checksums of one repetition's frames, adaptive and traced
    // at every pixel.
    std::uint64_t checksum;
    std::uint64_t traceAllChecksum;
};

// Each flight covers 62.5 s of the clock: the camera's whole circle (0.1 x
// the clock is its angle), at any size. The frame counts make each take
// about 10 to 30 s on a two-core machine.
constexpr std::array<NamedWorkload, 3> workloads{{
    {"640x480", 640, 480, 25, 1250, 0.05, 0xc323f13cafbb0e54, 0x2cf340a97d557681},
    {"1920x1080", 1920, 1080, 10, 250, 0.25, 0xa35fd9051f1e7ab2, 0x2e0e7a5936cf7fa7},
    {"3840x2160", 3840, 2160, 4, 80, 0.78125, 0x1a2b9594a7d6e641, 0x8f8b99bf21ce5b5d},
}};

// Takes its length from the table but its entries by hand: a fourth row without an entry here
// would leave an empty name at the end.
constexpr std::array<std::string_view, workloads.size()> names{workloads[0].name, workloads[1].name,
                                                               workloads[2].name};

constexpr std::uint32_t repetitions = 3;

}  // namespace

std::span<const std::string_view> benchmarkWorkloadNames() { return names; }

std::optional<BenchmarkWorkload> benchmarkWorkloadNamed(std::string_view name, bool traceAll) {
    for (const NamedWorkload& named : workloads) {
        if (named.name != name) continue;
        BenchmarkWorkload workload;
        workload.name = std::string(named.name) + (traceAll ? "-trace-all" : "");
        workload.width = named.width;
        workload.height = named.height;
        workload.warmUpFrames = named.warmUpFrames;
        workload.frames = named.frames;
        workload.repetitions = repetitions;
        workload.startTime = 0.0;
        workload.timeStep = named.timeStep;
        workload.traceAll = traceAll;
        workload.expectedChecksum = traceAll ? named.traceAllChecksum : named.checksum;
        return workload;
    }
    return std::nullopt;
}

BenchmarkWorkload resizedWorkload(const BenchmarkWorkload& base, std::uint32_t width,
                                  std::uint32_t height) {
    BenchmarkWorkload workload = base;
    workload.width = width;
    workload.height = height;
    workload.custom = true;
    // The base's checksum belongs to pictures of the base's size; with none, the result counts as
    // unverified.
    workload.expectedChecksum.reset();
    workload.name = std::to_string(width) + "x" + std::to_string(height) + "-custom" +
                    (base.traceAll ? "-trace-all" : "");
    return workload;
}

std::string benchmarkWorkloadProblem(std::string_view name) {
    for (std::string_view known : names) {
        if (known == name) return {};
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Of three names, the second gets ", " before it and the third " or ".
        if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
        list += names[i];
    }
    return "expected " + list + ", got '" + std::string(name) + "'";
}
