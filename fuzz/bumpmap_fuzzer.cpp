// libFuzzer target: arbitrary bytes as the height image file.
#include "fuzz/BumpMapExercise.h"
#include "fuzz/FuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runFuzzInput("kestonia-fuzz-bumpmap", exerciseBumpMap, data, size);
}
