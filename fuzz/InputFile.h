#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file a fuzz input is handed to the readers through: they take file
// names, as the program does. It is an anonymous in-memory file of this
// process, reached by its /proc/self/fd name, so parallel fuzzing processes
// never share it and nothing is left behind when one of them crashes.
class InputFile {
public:
    InputFile();
    ~InputFile();

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the file's whole content.
    void write(const std::uint8_t* data, std::size_t size);

    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};
