// libFuzzer target: arbitrary bytes as the colour texture file.
#include "fuzz/FuzzEntry.h"
#include "fuzz/TextureExercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runFuzzInput("kestonia-fuzz-texture", exerciseTexture, data, size);
}
