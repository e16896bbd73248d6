#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/simd/SimdTarget.h"

// The machine a benchmark ran on, as far as the system says: what a result
// needs beside it to be compared with another.
struct MachineInfo {
    std::string processor;  // the model name
    std::string vendor;
    std::uint32_t logicalProcessors = 0;
    std::uint32_t physicalCores = 0;
    std::uint32_t packages = 0;
    // On a processor with cores of different kinds (performance and
    // efficiency cores), each kind and how many there are; empty otherwise.
    struct CoreType {
        std::string name;
        std::uint32_t cores = 0;
    };
    std::vector<CoreType> coreTypes;
    // Each level's size (one instance) and how many instances there are.
    struct Cache {
        std::string level;  // "l1d", "l1i", "l2", "l3", "l4"
        std::uint64_t bytes = 0;
        std::uint32_t count = 0;
    };
    std::vector<Cache> caches;
    std::uint64_t memoryBytes = 0;
    std::vector<SimdTarget> simdTargets;  // the vector targets it runs
    std::string operatingSystem;
    std::string kernel;
    // The 1, 5 and 15 minute load averages, read before the run.
    std::optional<std::vector<double>> loadAverage;
};

MachineInfo describeMachine();
