// libFuzzer target: arbitrary bytes as the bitmap font file.
#include "fuzz/FontExercise.h"
#include "fuzz/FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runFuzzInput("kestonia-fuzz-font", exerciseFont, data, size);
}
