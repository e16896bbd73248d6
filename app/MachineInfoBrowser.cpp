#include <emscripten.h>

#include <cstdlib>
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
    char* agent = static_cast<char*>(EM_ASM_PTR({ return stringToNewUTF8(navigator.userAgent); }));
    machine.operatingSystem = agent != nullptr ? agent : "unknown";
    std::free(agent);
    machine.kernel = "browser";
    return machine;
}
