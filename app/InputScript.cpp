/*
 * Turns a script of key and mouse commands, one to a line, into events ordered by frame.
 * readInputScript checks a file before and after opening it, reads it up to a size limit and hands
 * the text to parseInputScript. That cuts off comments, splits each line into words and checks the
 * frame, the action and its arguments in turn. The first failure ends the work: the result is then
 * empty and `error` holds the reason.
 */
#include "app/InputScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "kit/KeyNames.h"

namespace {

constexpr long procMagic = 0x9fa0;       // PROC_SUPER_MAGIC
constexpr long sysfsMagic = 0x62656572;  // SYSFS_MAGIC

// The words are views into `line`, not copies, so they are good only as long as the script's text
// is.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) result.push_back(line.substr(start, i - start));
    }
    return result;
}

// The whole text must be the number, and it must fit `Number`. On "12x" from_chars has already
// stored 12 when false is returned, so a caller must not use `value` after a failure. "+-5" fails
// because its plus is not skipped.
template <class Number>
bool readNumber(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const char* begin = text.data();
    // from_chars takes no plus sign; one is allowed for a drag's distances.
    if (text[0] == '+' && text.size() > 1 && text[1] != '-') ++begin;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string quoted(std::string_view text) {
    // Cut and stripped of control bytes, so a binary file gives a readable line.
    std::string result = "'";
    for (char c : text.substr(0, 40)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
        // UTF-8 letter outside ASCII would become '?'.
        result += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    if (text.size() > 40) result += "...";
    return result + "'";
}

}  // namespace

bool isScriptKeyName(std::string_view name) { return ptc::isKnownKeyName(name); }

std::optional<std::vector<ptc::ScriptedEvent>> parseInputScript(std::string_view text,
                                                                std::string& error) {
    std::vector<ptc::ScriptedEvent> events;
    std::size_t lineNumber = 0;
    // An editor's UTF-8 byte-order mark is no part of the first line.
    std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text; `start` then passes the size
        // and the loop ends.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the one an editor shows.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> parts = words(line);
        if (parts.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        std::uint64_t frame = 0;
        // readNumber lets a plus sign through for the distances of a drag, so it is refused here.
        // Looking at the first character is possible because words() returns no empty word.
        if (!readNumber(parts[0], frame) || parts[0][0] == '+' || frame > maxScriptFrame) {
            return fail("expected a frame number from 0 to " + std::to_string(maxScriptFrame) +
                        ", got " + quoted(parts[0]));
        }
        if (parts.size() < 2) return fail("expected down, up, press or drag after the frame");
        const std::string_view action = parts[1];
        if (action == "down" || action == "up" || action == "press") {
            if (parts.size() != 3) {
                return fail("expected one key name after '" + std::string(action) + "'");
            }
            if (!isScriptKeyName(parts[2])) return fail("unknown key " + quoted(parts[2]));
            if (action == "up") {
                events.push_back({frame, ptc::Event::keyUp(parts[2])});
            } else {
                events.push_back({frame, ptc::Event::keyDown(parts[2])});
                // "10 press space" becomes a key down at frame 10 and a key up at frame 11, so a
                // press at maxScriptFrame puts its release one frame past that limit.
                if (action == "press") events.push_back({frame + 1, ptc::Event::keyUp(parts[2])});
            }
        } else if (action == "drag") {
            std::int64_t dx = 0;
            std::int64_t dy = 0;
            if (parts.size() != 4 || !readNumber(parts[2], dx) || !readNumber(parts[3], dy)) {
                return fail("expected two whole numbers of pixels after 'drag'");
            }
            // Compared as 64-bit values, before the casts below narrow them to 32 bits.
            if (dx < -maxDragPixels || dx > maxDragPixels || dy < -maxDragPixels ||
                dy > maxDragPixels) {
                return fail("a drag can move at most " + std::to_string(maxDragPixels) +
                            " pixels each way");
            }
            events.push_back({frame, ptc::Event::motion(static_cast<std::int32_t>(dx),
                                                        static_cast<std::int32_t>(dy), true)});
        } else {
            return fail("expected down, up, press or drag, got " + quoted(action));
        }
        // Tested after each line that adds events. A line adds two at most, so the list never
        // grows further than that past the limit.
        if (events.size() > maxScriptEvents) {
            return fail("more than " + std::to_string(maxScriptEvents) + " events");
        }
    }
    // Lines may come in any frame order, and a press already reaches into the next frame: "5 press
    // a" before "5 press b" lists frames 5, 6, 5, 6. The sort must be stable so that events of one
    // frame keep the script's order, such as a key's release before it goes down again.
    std::stable_sort(
        events.begin(), events.end(),
        [](const ptc::ScriptedEvent& a, const ptc::ScriptedEvent& b) { return a.frame < b.frame; });
    return events;
}

std::optional<std::vector<ptc::ScriptedEvent>> readInputScript(const std::filesystem::path& path,
                                                               std::string& error) {
    // Checked before opening: a pipe or a device would block or never end.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        error = errno == ENOENT ? std::string("does not exist")
                                : std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "is a folder" : "is not a regular file";
        return std::nullopt;
    }
    // Opened without waiting, and checked again as opened (the name may have
    // changed meanwhile): /proc and /sys have files that look regular but
    // wait for events (/proc/kmsg) or never end.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        error = std::string("cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    // Closes the descriptor on every way out from here, the early returns included.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct statfs filesystem {};
    // This fills `status` anew, so the size tested below is also that of the file opened, not of
    // the one found by name earlier.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "is not a regular file";
        return std::nullopt;
    }
    if (::fstatfs(descriptor, &filesystem) == 0 &&
        (filesystem.f_type == procMagic || filesystem.f_type == sysfsMagic)) {
        error = "is under /proc or /sys, which hold the system's state, not scripts";
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maxScriptBytes) {
        error = "is larger than " + std::to_string(maxScriptBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the read before it got data; nothing is lost by asking again.
            if (errno == EINTR) continue;
            error = std::string("cannot be read: ") + std::strerror(errno);
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Tested again while reading, as the file may give more bytes than the size reported
        // above. The text exceeds the limit by one buffer at most before the reading stops.
        if (text.size() > maxScriptBytes) {
            error = "is larger than " + std::to_string(maxScriptBytes >> 20) + " MiB";
            return std::nullopt;
        }
    }
    return parseInputScript(text, error);
}
