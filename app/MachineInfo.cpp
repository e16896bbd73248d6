/*
 * Gathers a description of the running machine from independent sources: the cpuinfo library,
 * kernel files under /sys, /etc/os-release, and the sysconf, uname and getloadavg calls.
 * describeMachine drives it all and the helpers above it each turn one source into text or counts.
 * No source is required: where one fails, its fields end as "unknown", zero or empty, so the
 * caller gets a record and never an error. The kernel's list of core kinds is tried before the
 * library's, and the fallbacks for processor, vendor and thread count run after the library has
 * had its chance.
 */
#include "app/MachineInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cpuinfo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

namespace {

std::string vendorName(cpuinfo_vendor vendor) {
    switch (vendor) {
    case cpuinfo_vendor_intel: return "Intel";
    case cpuinfo_vendor_amd: return "AMD";
    case cpuinfo_vendor_arm: return "ARM";
    case cpuinfo_vendor_qualcomm: return "Qualcomm";
    case cpuinfo_vendor_apple: return "Apple";
    case cpuinfo_vendor_hygon: return "Hygon";
    case cpuinfo_vendor_via: return "VIA";
    default: return "unknown";
    }
}

// The number of CPUs in a kernel list such as "0-7,16-23".
std::uint32_t cpusInList(const std::string& list) {
    std::uint32_t total = 0;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string part = list.substr(at, end - at);
        const std::size_t dash = part.find('-');
        // strtoul stops at the first character that is not a digit, so "16-23" gives 16 here
        // without cutting the text at the dash.
        const unsigned long first = std::strtoul(part.c_str(), nullptr, 10);
        const unsigned long last =
            dash == std::string::npos ? first : std::strtoul(part.c_str() + dash + 1, nullptr, 10);
        // Both ends are included: "0-7,16-23" adds 8 and 8 for 16, and a lone "5" has last equal
        // to first and adds 1. A reversed range adds nothing, where the unsigned subtraction would
        // wrap.
        if (last >= first) total += static_cast<std::uint32_t>(last - first + 1);
        at = end + 1;
    }
    return total;
}

// A file that is missing or unreadable gives an empty string, which kernelCoreTypes takes as that
// kind of core being absent.
std::string firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The kernel's own word on hybrid processors: a performance-monitoring unit
// for each kind of core, each listing its CPUs.
std::vector<MachineInfo::CoreType> kernelCoreTypes() {
    std::vector<MachineInfo::CoreType> types;
    for (const auto& [name, path] :
         {std::pair<const char*, const char*>{"performance", "/sys/devices/cpu_core/cpus"},
          std::pair<const char*, const char*>{"efficiency", "/sys/devices/cpu_atom/cpus"}}) {
        const std::string cpus = firstLine(path);
        if (!cpus.empty()) types.push_back({name, cpusInList(cpus)});
    }
    // One kind alone does not make a hybrid processor; the empty result also lets describeMachine
    // try the library instead.
    if (types.size() < 2) types.clear();
    return types;
}

std::string operatingSystemName() {
    // os-release: KEY=value lines, the value possibly quoted.
    std::ifstream file("/etc/os-release");
    std::string line;
    while (std::getline(file, line)) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return "unknown";
}

}  // namespace

MachineInfo describeMachine() {
    MachineInfo machine;
    // The library's getters may be used only after this succeeds.
    if (cpuinfo_initialize()) {
        if (const cpuinfo_package* package = cpuinfo_get_package(0)) {
            machine.processor = package->name;
        }
        if (const cpuinfo_core* core = cpuinfo_get_core(0)) {
            machine.vendor = vendorName(core->vendor);
        }
        machine.logicalProcessors = cpuinfo_get_processors_count();
        machine.physicalCores = cpuinfo_get_cores_count();
        machine.packages = cpuinfo_get_packages_count();
        auto cache = [&machine](const char* level, std::uint32_t count,
                                const cpuinfo_cache* first) {
            // The size is that of the level's first instance, standing for them all; a level the
            // processor lacks gets no entry.
            if (count > 0 && first != nullptr)
                machine.caches.push_back({level, first->size, count});
        };
        cache("l1i", cpuinfo_get_l1i_caches_count(), cpuinfo_get_l1i_cache(0));
        cache("l1d", cpuinfo_get_l1d_caches_count(), cpuinfo_get_l1d_cache(0));
        cache("l2", cpuinfo_get_l2_caches_count(), cpuinfo_get_l2_cache(0));
        cache("l3", cpuinfo_get_l3_caches_count(), cpuinfo_get_l3_cache(0));
        cache("l4", cpuinfo_get_l4_caches_count(), cpuinfo_get_l4_cache(0));
        machine.coreTypes = kernelCoreTypes();
        // Without the kernel's names, the library's microarchitectures.
        if (machine.coreTypes.empty() && cpuinfo_get_uarchs_count() > 1) {
            for (std::uint32_t i = 0; i < cpuinfo_get_uarchs_count(); ++i) {
                const cpuinfo_uarch_info* uarch = cpuinfo_get_uarch(i);
                char name[32];
                std::snprintf(name, sizeof name, "uarch 0x%08x",
                              static_cast<unsigned>(uarch->uarch));
                machine.coreTypes.push_back({name, uarch->core_count});
            }
        }
    }
    if (machine.processor.empty()) machine.processor = "unknown";
    if (machine.vendor.empty()) machine.vendor = "unknown";
    if (machine.logicalProcessors == 0)
        machine.logicalProcessors = std::thread::hardware_concurrency();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell. Both factors are widened before multiplying, so
    // 4194304 pages of 4096 bytes give 16 GiB even where long has 32 bits.
    if (pages > 0 && pageSize > 0) {
        machine.memoryBytes =
            static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    for (SimdTarget target : {SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Avx512}) {
        if (simdTargetSupported(target)) machine.simdTargets.push_back(target);
    }
    machine.operatingSystem = operatingSystemName();
    utsname system{};
    if (::uname(&system) == 0) {
        machine.kernel = std::string(system.sysname) + " " + system.release + " " + system.machine;
    } else {
        machine.kernel = "unknown";
    }
    double load[3];
    // Fewer than three readings leave the field unset. The braces hold two pointers, which cannot
    // become doubles, so they select the range constructor and copy all three values.
    if (::getloadavg(load, 3) == 3) machine.loadAverage = std::vector<double>{load, load + 3};
    return machine;
}
