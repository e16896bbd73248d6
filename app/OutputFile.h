#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A file the program writes (a video, a screenshot, a report) that appears
// under its name whole or not at all. It is written under a temporary name
// beside the target (".NAME.PID-N.part"), flushed to the disk, then renamed
// over the target, so an older file at the name stays untouched until the
// new one is complete. A name that is a link writes the file the link leads
// to, and the link stays. Temporaries left by a run that died (their process
// is gone) are removed by the next one that writes the same name.
class OutputFile {
public:
    // Why `name` cannot take an output file, or an empty string: an empty
    // name, a folder, a FIFO, a device or socket, a loop of links, a file or
    // folder that cannot be written, a folder that does not exist, or a place
    // under /proc or /sys. Opens nothing, so it can be asked before a run.
    static std::string targetProblem(const std::filesystem::path& name);

    // Creates the temporary file. Nothing, with the reason in `error`, when
    // it cannot be made.
    static std::optional<OutputFile> create(const std::filesystem::path& name, std::string& error);

    // Without commit(), the temporary file is removed.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Open for writing, at its start. Others may open temporaryPath() and
    // write there instead (as an encoder library does); commit() flushes
    // whatever reached the file.
    int descriptor() const { return descriptor_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }
    // The file it becomes, links of the name followed.
    const std::filesystem::path& targetPath() const { return target_; }

    // Writes all of `bytes` at the descriptor's position; false with the
    // reason when the disk refuses.
    bool write(std::string_view bytes, std::string& error);

    // Flushes the file to the disk, closes it and gives it the target's
    // name. With `replace` false a file already there is kept and commit()
    // fails with EEXIST's message (and errno EEXIST), leaving the temporary
    // for another try at a new target (retarget()). False, with the reason,
    // on any failure; the temporary is then removed when this is destroyed.
    bool commit(std::string& error, bool replace = true);

    // A new target in the same folder, for a commit that must not replace.
    void retarget(const std::string& filename);

private:
    OutputFile(std::filesystem::path target, std::filesystem::path temporary, int descriptor);
    // Closes and removes the temporary, if any.
    void abandon();

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty once committed or moved from
    int descriptor_ = -1;
    bool synced_ = false;
};

// Where an output named `name` ends up: an absolute path with its folder's
// links resolved and the name's own links followed, whether or not the file
// exists yet. Nothing when the links loop.
std::optional<std::filesystem::path> resolvedOutputPath(const std::filesystem::path& name);

// Whether two output names reach one file: "./x" and "x", "d/../x" and "x",
// a link and the file it leads to (made yet or not), or two hard links.
bool sameOutputFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Writes `contents` as the whole of the file `name`, safely as above; false
// with the reason in `error`.
bool writeOutputFile(const std::filesystem::path& name, std::string_view contents,
                     std::string& error);
