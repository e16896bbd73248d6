// libFuzzer target: arbitrary bytes as the logo image file.
#include "fuzz/FuzzEntry.h"
#include "fuzz/LogoExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runFuzzInput("kestonia-fuzz-logo", exerciseLogo, data, size);
}
