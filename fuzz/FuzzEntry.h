#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using Exercise = std::string (*)(const std::string& fileName);

// The body of every libFuzzer entry point: the input bytes become this
// process's input file, the exercise runs on it, and a failed check aborts,
// which libFuzzer records as a finding with the input that caused it.
int runFuzzInput(const char* target, Exercise exercise, const std::uint8_t* data, std::size_t size);
