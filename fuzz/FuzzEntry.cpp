#include "fuzz/FuzzEntry.h"

#include <cstdio>
#include <cstdlib>

#include "fuzz/InputFile.h"

int runFuzzInput(const char* target, Exercise exercise, const std::uint8_t* data,
                 std::size_t size) {
    // One file for the whole run: creating it per input would cost more than
    // most inputs take to read.
    static InputFile file;
    file.write(data, size);
    const std::string failure = exercise(file.path());
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", target, failure.c_str());
        std::abort();
    }
    return 0;
}
