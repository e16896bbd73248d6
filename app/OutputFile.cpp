/*
 * Builds each output in a temporary beside its target and moves it into place once complete.
 * create() checks the name with targetProblem(), follows links with resolvedOutputPath(), clears
 * out dead runs' leftovers and opens the temporary; write() fills it, and commit() flushes, closes
 * and renames it. An object that still holds a temporary path removes that file when it is
 * destroyed or assigned over. The same paths sit in a process-wide, mutex-guarded list that an
 * exit hook empties, since exit() does not destroy objects on the stack. A run killed outright
 * skips both, and its leftovers wait for removeStaleTemporaries().
 */
#include "app/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long procMagic = 0x9fa0;       // PROC_SUPER_MAGIC
constexpr long sysfsMagic = 0x62656572;  // SYSFS_MAGIC
constexpr int maxLinkHops = 40;          // the kernel's own limit

std::string errnoText(int code) { return std::error_code(code, std::generic_category()).message(); }

// A name as a message shows it: cut, and without control bytes.
std::string shown(const std::string& text) {
    std::string result;
    for (char c : text.substr(0, 120)) {
        // The cast matters where char is signed: bytes of 0x80 and up would be negative, compare
        // below 0x20 and turn every UTF-8 letter into question marks.
        result += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    if (text.size() > 120) result += "...";
    return "'" + result + "'";
}

// The temporaries still unfinished, for a run that ends through exit()
// without unwinding (Xlib ends the process so when its display goes away).
// An atexit hook can reach nothing else, so this is the one place outside
// the objects; it is never destroyed, so the hook can run at any time.
struct Unfinished {
    std::mutex mutex;
    std::vector<std::string> paths;
};

// The first call makes the list and registers the hook together, so the hook runs once however
// many files were made. The destructor of a static object could run before the hook; a leaked one
// has none.
Unfinished& unfinished() {
    static Unfinished* const registry = [] {
        auto* made = new Unfinished;
        std::atexit([] {
            Unfinished& left = unfinished();
            const std::lock_guard lock(left.mutex);
            for (const std::string& path : left.paths) {
                ::unlink(path.c_str());
                const std::string line =
                    "kestonia: the run ended before '" + path + "' was complete; it was removed\n";
                [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
            }
            left.paths.clear();
        });
        return made;
    }();
    return *registry;
}

void noteUnfinished(const fs::path& path) {
    Unfinished& left = unfinished();
    const std::lock_guard lock(left.mutex);
    left.paths.push_back(path.string());
}

void noteFinished(const fs::path& path) {
    Unfinished& left = unfinished();
    const std::lock_guard lock(left.mutex);
    // Matches by path text, so the string must be the one given to noteUnfinished(). A path that
    // is not listed changes nothing.
    std::erase(left.paths, path.string());
}

// ".NAME.PID-N.part" for this `filename`: the PID, or nothing for another name.
std::optional<long> temporaryOwner(const std::string& entry, const std::string& filename) {
    const std::string prefix = "." + filename + ".";
    const std::string suffix = ".part";
    // With `<=` at least one character must lie between prefix and suffix, which also keeps the
    // two from overlapping in a short name and the subtraction below from wrapping around.
    if (entry.size() <= prefix.size() + suffix.size() ||
        entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string middle =
        entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    // For "clip.mp4", the entry ".clip.mp4.4321-0.part" leaves "4321-0": the dash is at 4 and the
    // owner is 4321. Both sides of the single dash need digits, and at most nine before it keeps
    // the number within a 32-bit long.
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9 ||
        middle.find_first_not_of("0123456789-") != std::string::npos ||
        middle.find('-', dash + 1) != std::string::npos) {
        return std::nullopt;
    }
    return std::strtol(middle.substr(0, dash).c_str(), nullptr, 10);
}

// Removes what runs that no longer exist left while writing `filename` in
// `folder`. A process that is alive, this one included, keeps its own.
void removeStaleTemporaries(const fs::path& folder, const std::string& filename) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    const int folderDescriptor = ::dirfd(listing);
    const long self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<long> owner = temporaryOwner(entry->d_name, filename);
        // Zero and negative numbers would make kill() address process groups instead of one
        // process. Entries with this process's own number may belong to another OutputFile still
        // being written.
        if (!owner || *owner <= 0 || *owner == self) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // it gone; EPERM, for instance, means it is alive under another user.
        if (::kill(static_cast<pid_t>(*owner), 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        if (::fstatat(folderDescriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode)) {
            ::unlinkat(folderDescriptor, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// The folder, canonical as far as it exists, and the name's last part.
fs::path withResolvedFolder(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
    return (ec ? path.parent_path() : folder) / path.filename();
}

// A rename changes the folder's entries, which the fsync of the file itself does not cover.
void syncFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);  // the rename's durability; a failure here loses nothing
                          // written
    ::close(descriptor);
}

}  // namespace

std::optional<fs::path> resolvedOutputPath(const fs::path& name) {
    std::error_code ec;
    fs::path path = fs::absolute(name, ec);
    if (ec) return std::nullopt;
    // "x/" and "x/." name the folder x itself.
    if (!path.has_filename() || path.filename() == "." || path.filename() == "..") {
        path = fs::weakly_canonical(path, ec);
        if (ec) return std::nullopt;
        return path;
    }
    // Each round resolves the folder, then looks at the last part: anything but a link, a missing
    // file included, is the answer. Up to 40 links are followed; if the name reached after them is
    // a link too, the result is nothing.
    for (int hop = 0; hop <= maxLinkHops; ++hop) {
        path = withResolvedFolder(path);
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        if (hop == maxLinkHops) break;
        // Some links, those under /proc among them, report a size of 0, hence the spare room. A
        // result that fills the whole buffer may have been cut, so it is refused rather than
        // followed.
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 256);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
        const fs::path next(std::string(target.data(), static_cast<std::size_t>(length)));
        // A relative link counts from the folder that holds the link, not from the working
        // directory.
        path = next.is_absolute() ? next : path.parent_path() / next;
        // A link to "out/" ends in an empty last part; dropping it leaves "out" for the next round
        // to examine.
        if (!path.has_filename()) path = path.parent_path();
    }
    return std::nullopt;
}

bool sameOutputFile(const fs::path& a, const fs::path& b) {
    const std::optional<fs::path> left = resolvedOutputPath(a);
    const std::optional<fs::path> right = resolvedOutputPath(b);
    // Without a resolved path for both, only the spelling of the names is left to compare.
    if (!left || !right) return a.lexically_normal() == b.lexically_normal();
    if (left->lexically_normal() == right->lexically_normal()) return true;
    struct stat first {};
    struct stat second {};
    // Device and inode together identify a file, which is how two hard links with different paths
    // are recognised. Both files must exist for this test.
    return ::stat(left->c_str(), &first) == 0 && ::stat(right->c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string OutputFile::targetProblem(const fs::path& name) {
    if (name.empty()) return "the file name is empty";
    const std::string text = shown(name.string());
    const std::optional<fs::path> resolved = resolvedOutputPath(name);
    if (!resolved) return text + " leads through too many links";
    struct stat status {};
    if (::stat(resolved->c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return text + " is a folder";
        if (S_ISFIFO(status.st_mode)) return text + " is a FIFO, not a regular file";
        if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
            return text + " is a device, not a regular file";
        }
        if (!S_ISREG(status.st_mode)) return text + " is not a regular file";
        // rename() needs write permission on the folder only, so without this test a read-only
        // file would be replaced without complaint.
        if (::access(resolved->c_str(), W_OK) != 0) return text + " cannot be written";
    } else if (!resolved->has_filename()) {
        return text + " is a folder";
    }
    const fs::path folder = resolved->parent_path();
    // Messages give the folder as the user typed it, not the resolved one; a bare "clip.mp4" has
    // none and shows ".".
    const std::string folderText =
        shown(name.has_parent_path() ? name.parent_path().string() : std::string("."));
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) {
        return "folder " + folderText + " does not exist";
    }
    struct statfs filesystem {};
    if (::statfs(folder.c_str(), &filesystem) == 0 &&
        (filesystem.f_type == procMagic || filesystem.f_type == sysfsMagic)) {
        return text + " is under /proc or /sys, which hold the system's state, not files";
    }
    // The temporary is made in the folder and renamed there.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "folder " + folderText + " cannot be written";
    }
    return {};
}

OutputFile::OutputFile(fs::path target, fs::path temporary, int descriptor)
    : target_(std::move(target)), temporary_(std::move(temporary)), descriptor_(descriptor) {
    // The file already exists here, so from now on either abandon() or the exit hook has to remove
    // it.
    noteUnfinished(temporary_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      descriptor_(other.descriptor_),
      synced_(other.synced_) {
    // A moved-from path has no guaranteed value, so it is cleared by hand; otherwise the old
    // object's destructor could delete the file now owned here. The exit list needs no change, as
    // it holds the path and not the object.
    other.temporary_.clear();
    other.descriptor_ = -1;
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is dropped first; overwriting the members would leak its descriptor
        // and leave its temporary behind.
        abandon();
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        descriptor_ = other.descriptor_;
        synced_ = other.synced_;
        other.temporary_.clear();
        other.descriptor_ = -1;
    }
    return *this;
}

OutputFile::~OutputFile() { abandon(); }

// Can be called repeatedly, because each resource is marked as gone once released. After a
// successful commit() both marks are already set and nothing is deleted.
void OutputFile::abandon() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        noteFinished(temporary_);
        temporary_.clear();
    }
}

std::optional<OutputFile> OutputFile::create(const fs::path& name, std::string& error) {
    const std::string problem = targetProblem(name);
    if (!problem.empty()) {
        error = problem;
        return std::nullopt;
    }
    const fs::path target = *resolvedOutputPath(name);
    const fs::path folder = target.parent_path();
    const std::string filename = target.filename().string();
    removeStaleTemporaries(folder, filename);
    // A file replaced keeps its permissions; a new one gets those a new file gets
    // here.
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string stem = "." + filename + "." + std::to_string(::getpid()) + "-";
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / (stem + std::to_string(attempt) + ".part");
        // O_EXCL makes a taken name fail with EEXIST instead of opening someone's file, and the
        // next number is tried. Any other error would recur for each number, so it ends the loop.
        const int descriptor =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            // The mode given to open() is narrowed by the umask, while fchmod() sets the old bits
            // exactly: a file of mode 0640 is replaced by one of 0640.
            if (replacing) ::fchmod(descriptor, old.st_mode & 07777);
            return OutputFile(target, std::move(candidate), descriptor);
        }
        lastError = errno;
        if (lastError != EEXIST) break;
    }
    error = "cannot create a file in " + shown(folder.string()) + ": " + errnoText(lastError);
    return std::nullopt;
}

// The kernel may take fewer bytes than offered: if 4 of 10 are written, the loop offers the
// remaining 6. A call interrupted before writing anything is repeated. After a failure, the bytes
// already accepted stay in the temporary.
bool OutputFile::write(std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errnoText(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool OutputFile::commit(std::string& error, bool replace) {
    // A commit that failed only at the naming step can be repeated after retarget(): the file is
    // then flushed and closed already, and only the naming is tried again.
    if (!synced_) {
        if (::fsync(descriptor_) != 0) {
            error = errnoText(errno);
            return false;
        }
        const int closed = ::close(descriptor_);
        // Cleared before the result is examined, so that abandon() cannot close a number the
        // system may have handed out again.
        descriptor_ = -1;
        // On Linux an interrupted close() has still released the descriptor, and the fsync before
        // it has already stored the data.
        if (closed != 0 && errno != EINTR) {
            error = errnoText(errno);
            return false;
        }
        synced_ = true;
    }
    int result = 0;
    if (replace) {
        result = ::rename(temporary_.c_str(), target_.c_str());
    } else {
#ifdef RENAME_NOREPLACE
        result =
            ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
#else
        result = -1;
        // Sends a build without the flag into the link() fallback below.
        errno = ENOSYS;
#endif
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the exchange flags: a new hard link
            // claims the name just as surely.
            result = ::link(temporary_.c_str(), target_.c_str());
            // For a moment the file has both names; removing the temporary one completes the move.
            // link() fails with EEXIST if the target exists, so it never replaces a file.
            if (result == 0) ::unlink(temporary_.c_str());
        }
    }
    if (result != 0) {
        // Building the message may change errno, which callers read to recognise EEXIST.
        const int reason = errno;
        error = errnoText(reason);
        errno = reason;
        return false;
    }
    noteFinished(temporary_);
    // With the path empty, the destructor has nothing left to remove. The folder is synced after
    // this, since the file is already in place whatever that gives.
    temporary_.clear();
    syncFolder(target_.parent_path());
    return true;
}

void OutputFile::retarget(const std::string& filename) {
    target_ = target_.parent_path() / filename;
}

bool writeOutputFile(const fs::path& name, std::string_view contents, std::string& error) {
    std::optional<OutputFile> file = OutputFile::create(name, error);
    // Stops at the first step that fails, with that step's reason in `error`; leaving the function
    // then destroys `file` and removes its temporary.
    return file && file->write(contents, error) && file->commit(error);
}
