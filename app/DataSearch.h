#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where the image files are looked for. Given a folder (--data), that folder
// alone; otherwise the working directory first, then the program's own data
// folder, so that an installed or freshly built program finds its images
// wherever it is started.
class DataSearch {
public:
    // The folders in the order they are tried.
    explicit DataSearch(std::vector<std::filesystem::path> folders);

    // The working directory, then `programData` when there is one.
    static DataSearch fromWorkingDirectory(const std::optional<std::filesystem::path>& programData);

    // `dataDir` alone when given; otherwise the working directory, then this
    // program's own data folder.
    static DataSearch forRun(const std::optional<std::filesystem::path>& dataDir);

    // An image file by the name the user knows it: the first folder that holds
    // an entry of that name (a broken one too: it then gets its note, rather
    // than being passed over unseen). Found nowhere, the name in the first
    // folder, whose loader then notes that it is missing.
    std::string imagePath(const char* name) const;

    const std::vector<std::filesystem::path>& folders() const { return folders_; }

private:
    std::vector<std::filesystem::path> folders_;
};

// The data folder of the program at `executable`: share/kestonia beside its
// bin folder when installed, data/ beside it in a build tree. Nothing when
// neither is a folder.
std::optional<std::filesystem::path> programDataFolder(const std::filesystem::path& executable);

// This process's own executable, read from /proc/self/exe; nothing when the
// system does not say.
std::optional<std::filesystem::path> runningExecutable();
