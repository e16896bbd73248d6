/*
 * Resolves an image name to a path by trying an ordered list of folders that is fixed on
 * construction. forRun picks that list: a given folder alone, or the working directory followed by
 * whatever programDataFolder derives from the path runningExecutable reports. Each lookup asks the
 * disk again; no result is cached.
 */
#include "app/DataSearch.h"

#include <system_error>
#include <utility>

namespace fs = std::filesystem;

DataSearch::DataSearch(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

DataSearch DataSearch::fromWorkingDirectory(const std::optional<fs::path>& programData) {
    std::vector<fs::path> folders{fs::path(".")};
    if (programData) folders.push_back(*programData);
    return DataSearch(std::move(folders));
}

DataSearch DataSearch::forRun(const std::optional<fs::path>& dataDir) {
    if (dataDir) return DataSearch({*dataDir});
    const std::optional<fs::path> executable = runningExecutable();
    return fromWorkingDirectory(executable ? programDataFolder(*executable) : std::nullopt);
}

namespace {

// Plain when read from the working directory, so notes name the file as the
// user would type it.
std::string inFolder(const fs::path& folder, const char* name) {
    return folder == "." ? std::string(name) : (folder / name).string();
}

}  // namespace

std::string DataSearch::imagePath(const char* name) const {
    for (const fs::path& folder : folders_) {
        std::string path = inFolder(folder, name);
        std::error_code ec;
        // The error_code form returns false instead of throwing, so a folder that cannot be read
        // is passed over.
        if (fs::exists(path, ec)) return path;
    }
    // An empty list has no front(), so the bare name is returned.
    return folders_.empty() ? std::string(name) : inFolder(folders_.front(), name);
}

std::optional<fs::path> programDataFolder(const fs::path& executable) {
    // For /opt/k/bin/kestonia, bin is /opt/k/bin and the candidates are /opt/k/share/kestonia,
    // then /opt/k/bin/data.
    const fs::path bin = executable.parent_path();
    // Installed (P/bin/kestonia beside P/share/kestonia) first: an installed
    // program has no data/ of its own beside it.
    for (const fs::path& candidate : {bin.parent_path() / "share" / "kestonia", bin / "data"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

std::optional<fs::path> runningExecutable() {
    std::error_code ec;
    fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec || executable.empty()) return std::nullopt;
    return executable;
}
