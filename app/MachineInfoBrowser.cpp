#include <emscripten.h>

#include <thread>

#include "app/MachineInfo.h"

// The page tells little of its machine: the browser's own description and
// the number of threads it offers.
MachineInfo describeMachine() {
    MachineInfo machine;
    machine.processor = "unknown (in a browser)";
    machine.vendor = "unknown";
    machine.logicalProcessors = std::thread::hardware_concurrency();
    machine.simdTargets = {SimdTarget::Sse2};
    const char* agent = emscripten_run_script_string(
        "typeof navigator === 'object' ? String(navigator.userAgent) : 'unknown'");
    machine.operatingSystem = agent != nullptr ? agent : "unknown";
    machine.kernel = "browser";
    return machine;
}
