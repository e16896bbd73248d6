#pragma once

#include <filesystem>
#include <string>

// An image file by the name the user knows it: plain when it is read from the
// working directory, inside the data folder otherwise.
inline std::string imagePath(const std::filesystem::path& dataDir, const char* name) {
    return dataDir == "." ? std::string(name) : (dataDir / name).string();
}
