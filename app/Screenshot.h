#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Writes 0x00RRGGBB pixels (rows top to bottom, packed) as an 8-bit RGB PNG.
// Returns false with a reason in `error` when the file cannot be written.
// The file is made under a temporary name and renamed when complete, so a
// failure leaves what was at the name untouched.
bool writePng(const std::filesystem::path& path, const std::uint32_t* pixels, std::uint32_t width,
              std::uint32_t height, std::string& error);

// The same into a file already open for writing (one claimed by its caller),
// which stays open: the caller closes it and checks that close too.
bool writePng(std::FILE* file, const std::uint32_t* pixels, std::uint32_t width,
              std::uint32_t height, std::string& error);
