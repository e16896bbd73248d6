/*
 * Keeps one in-memory file whose content each write replaces, and which readers open by path while
 * this object holds the descriptor.
 */
#include "fuzz/InputFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

InputFile::InputFile() : fd_(memfd_create("kestonia-fuzz-input", MFD_CLOEXEC)) {
    if (fd_ < 0) {
        throw std::runtime_error(std::string("cannot create the fuzz input file: ") +
                                 std::strerror(errno));
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void InputFile::write(const std::uint8_t* data, std::size_t size) {
    // Emptied first, so a shorter input keeps no tail of the previous one.
    if (::ftruncate(fd_, 0) != 0) {
        throw std::runtime_error("cannot empty the fuzz input file");
    }
    std::size_t done = 0;
    while (done < size) {
        // Explicit offsets leave the descriptor's file position alone, and a partial write resumes
        // at `done`.
        const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 also throws, as retrying could loop forever.
        if (n <= 0) {
            throw std::runtime_error("cannot write the fuzz input file");
        }
        done += static_cast<std::size_t>(n);
    }
}
