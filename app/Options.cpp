#include "app/Options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/BenchmarkWorkload.h"
#include "app/FrameChecksum.h"
#include "app/HelpFormatter.h"
#include "app/InputScript.h"
#include "app/OutputFile.h"
#include "app/SimdOption.h"
#include "app/VideoFormat.h"
#include "kit/Console.h"
#include "render/frame/Renderer.h"

#ifndef KESTONIA_VERSION
// Stands in when the build defines no version, so that --version still has something to print.
#define KESTONIA_VERSION "unknown"
#endif

namespace {

constexpr std::int64_t maxFrames = 1'000'000'000;
// More threads than this only cost memory and switching.
constexpr std::uint32_t maxThreads = 1024;

// A value as a message echoes it: at most 40 characters, control bytes
// shown as '?', so a huge or binary value still gives one readable line.
std::string echoed(std::string_view text) {
    std::string result = "'";
    for (char c : text.substr(0, 40)) {
        result += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    if (text.size() > 40) result += "...";
    return result + "'";
}

// Nothing but decimal digits, as a number; more than 64 bits' worth counts as
// the largest, which every limit refuses.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
    // The empty text needs its own test: it holds no wrong character, so the search alone would
    // let it through. Signs and spaces are refused as well, which makes "-1" no number at all.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // With digits only, the one way left to fail is overflow, and from_chars leaves `value` at 0
    // then. Returning that 0 would make a huge thread count look like the valid request for every
    // hardware thread.
    return ec == std::errc() ? value : std::numeric_limits<std::uint64_t>::max();
}

struct SizeText {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// Splits at the first x. In "640x480x2" the second part is "480x2", which is not a whole number,
// so the text is refused, as is "640x" with its empty height.
std::optional<SizeText> readSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> width = wholeNumber(text.substr(0, x));
    const std::optional<std::uint64_t> height = wholeNumber(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return SizeText{*width, *height};
}

// The shape of the value and each side on its own; whether the whole picture
// fits in memory depends on other options and is checked after parsing.
std::string checkSize(const std::string& text) {
    const std::optional<SizeText> size = readSize(text);
    if (!size) {
        return "expected WIDTHxHEIGHT such as 640x480, got " + echoed(text);
    }
    if (size->width < 1 || size->height < 1) {
        return echoed(text) + ": width and height must each be at least 1";
    }
    if (size->width > maxPictureSide || size->height > maxPictureSide) {
        return echoed(text) + ": width and height can each be at most " +
               std::to_string(maxPictureSide);
    }
    return {};
}

// One decimal is kept: 1610612736 bytes become "1.5 GiB". The buffer has room for the largest
// 64-bit count.
std::string gibibytes(std::uint64_t bytes) {
    char text[32];
    constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / gibibyte);
    return text;
}

// A regular file, or a new name, in a folder that can be written; refused
// before anything opens when it is a folder, a FIFO, a device or a place
// under /proc or /sys.
std::string checkWritableFile(const std::string& text) { return OutputFile::targetProblem(text); }

// Another extension would hold PNG data under a name that says otherwise.
// What the place itself is (a folder, a device) is said first.
std::string checkPngFile(const std::string& text) {
    if (std::string problem = checkWritableFile(text); !problem.empty()) return problem;
    std::string name = std::filesystem::path(text).filename().string();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (name == ".png") {
        return "'" + text + "': the file needs a name before its extension, e.g. shot.png";
    }
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
        return "'" + text + "': the name must end in .png (the screenshot is a PNG image)";
    }
    return {};
}

std::string checkVideoFile(const std::string& text) {
    // ".mp4" alone is a hidden file with no extension, not a video.
    std::string name = std::filesystem::path(text).filename().string();
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (name == ".mp4" || name == ".webm") {
        return echoed(text) + ": the file needs a name before its extension, e.g. clip" + name;
    }
    if (!videoContainerFor(text)) {
        return echoed(text) + ": the name must end in .mp4 (H.264) or .webm (VP9)";
    }
    return checkWritableFile(text);
}

// Every number on the command line is written one way: decimal digits, for
// a time with an optional sign, fraction and exponent ("-2.5", "1e-3"); no
// hexadecimal, no "inf" or "nan" (which would make every clock reading
// meaningless), no spaces around it. The value when `text` is one.
std::optional<double> decimalNumber(std::string_view text, std::string& problem) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    bool shaped = mantissa > 0;
    if (shaped && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        shaped = digits() > 0;
    }
    if (!shaped || i != text.size()) {
        problem = echoed(text) + " is not a decimal number";
        return std::nullopt;
    }
    // The grammar above leaves strtod nothing of its own to read (no
    // hexadecimal, no "inf", no spaces); the program keeps the "C" locale,
    // so the point is a point.
    const std::string copy(text);
    errno = 0;
    const double value = std::strtod(copy.c_str(), nullptr);
    if (errno == ERANGE && std::isinf(value)) {
        problem = echoed(text) + " is too large a number";
        return std::nullopt;
    }
    // Too small to tell from 0 stays what strtod makes of it (0 or nearly).
    return value;
}

// `range` states the limits as the help writes them.
std::string checkClockValue(const std::string& text, double lowest, double highest,
                            const char* range) {
    std::string problem;
    const std::optional<double> value = decimalNumber(text, problem);
    if (!value) return problem;
    if (lowest == 0.0 && *value < 0.0) {
        return echoed(text) + " is negative";
    }
    if (*value < lowest || *value > highest) {
        return echoed(text) + " is outside " + range + " seconds";
    }
    return {};
}

std::string checkFrameCount(const std::string& text) {
    const std::optional<std::uint64_t> frames = wholeNumber(text);
    if (!frames || *frames < 1 || *frames > static_cast<std::uint64_t>(maxFrames)) {
        return "expected a whole number of frames from 1 to " + std::to_string(maxFrames) +
               ", got " + echoed(text);
    }
    return {};
}

std::string checkThreads(const std::string& text) {
    const std::optional<std::uint64_t> threads = wholeNumber(text);
    if (!threads || *threads > maxThreads) {
        return "expected a whole number of threads from 0 (every hardware thread) to " +
               std::to_string(maxThreads) + ", got " + echoed(text);
    }
    return {};
}

std::string checkTextScale(const std::string& text) {
    const std::optional<std::uint64_t> scale = wholeNumber(text);
    if (!scale || *scale < 1 || *scale > maxTextScale) {
        return "expected a whole number from 1 to " + std::to_string(maxTextScale) + ", got '" +
               text + "'";
    }
    return {};
}

std::string checkDirectory(const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(text, ec)) {
        return "folder " + echoed(text) + " does not exist";
    }
    if (!fs::is_directory(text, ec)) {
        return echoed(text) + " is not a folder";
    }
    // Listing and opening files inside both need these two rights.
    if (::access(text.c_str(), R_OK | X_OK) != 0) {
        return "folder " + echoed(text) + " cannot be read";
    }
    return {};
}

// Every option's value goes through here, so the rules common to all hold
// for each: an empty value is an error of its own, and of a repeated option
// only the last value, the one taken, is checked (so appending an option
// overrides an earlier bad value, as it overrides a good one). The
// validators carry no description, so the help shows only the type names.
CLI::Validator validator(std::function<std::string(std::string&)> check) {
    return CLI::Validator(
               [check = std::move(check)](std::string& text) {
                   return text.empty() ? std::string("the value is empty") : check(text);
               },
               "", "")
        .application_index(0);
}

// "--size=" gives CLI11 no value, and it would take the next argument as
// one; an empty value after "=" is refused before parsing.
std::string emptyValueProblem(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        if (argument.size() > 3 && argument.substr(0, 2) == "--" && argument.back() == '=' &&
            argument.find('=') == argument.size() - 1) {
            return std::string(argument.substr(0, argument.size() - 1)) + ": the value is empty";
        }
    }
    return {};
}

// The parser's own messages echo what they refuse whole; a line stays short.
std::string oneLine(std::string text) {
    constexpr std::size_t longest = 300;
    if (text.size() > longest) text = text.substr(0, longest) + "...";
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = c == '\n' || c == '\r' || c == '\t' ? ' ' : '?';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The parser's own words for a flag given a value ("explore was given a
// disallowed flag override"), in a plain sentence.
std::string plainParseMessage(const std::string& message) {
    const std::string marker = " was given a disallowed flag override";
    const std::size_t at = message.find(marker);
    if (at == std::string::npos || at == 0) return message;
    std::string name = message.substr(0, at);
    if (name.rfind("--", 0) != 0) name = "--" + name;
    return name + " takes no value";
}

}  // namespace

std::uint64_t pictureMemoryBytes(std::uint32_t width, std::uint32_t height, std::uint32_t threads,
                                 const PictureExtras& extras) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // The surface, and the console's shown and next frame.
    std::uint64_t perPixel = 3 * sizeof(std::uint32_t);
    if (!extras.headless) {
        perPixel += sizeof(std::uint32_t);  // the window's own frame buffer
    }
    if (extras.screenshot) {
        perPixel += 3;  // the RGB copy handed to the PNG writer
    }
    if (extras.supersample) {
        perPixel += 3 * sizeof(std::uint16_t);  // a sum of each channel
    }
    std::uint64_t viewBytes = 0;
    if (threads != 1 && !extras.views) {
        // The frame shown and the one drawn meanwhile.
        perPixel += 2 * sizeof(std::uint32_t);
    }
    if (extras.views) {
        perPixel += sizeof(std::uint32_t);  // the frame traced everywhere
        viewBytes = (std::uint64_t{Renderer::gridSizeFor(width)} + 1) *
                    (std::uint64_t{Renderer::gridSizeFor(height)} + 1) * sizeof(SampleClass);
    }
    const std::uint64_t video =
        extras.record ? videoMemoryBytes(width, height, extras.container) : 0;
    return pixels * perPixel + viewBytes + video +
           Renderer::sampleMemoryBytes(width, height, threads);
}

std::uint64_t machineMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell. The result 0 means unknown, and
    // pictureSizeProblem then skips its memory test.
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

namespace {

std::uint64_t numberInFile(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) return 0;
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    if (!read) return 0;
    std::string_view value(text);
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    // "max" and the huge v1 figure for no limit both leave the machine's.
    const std::optional<std::uint64_t> number = wholeNumber(value);
    return number && *number < (std::uint64_t{1} << 62) ? *number : 0;
}

}  // namespace

std::uint64_t controlGroupLimitBytes(const std::string& procSelfCgroup,
                                     const std::filesystem::path& root) {
    std::uint64_t lowest = 0;
    auto take = [&lowest](std::uint64_t limit) {
        if (limit != 0 && (lowest == 0 || limit < lowest)) lowest = limit;
    };
    std::size_t start = 0;
    while (start < procSelfCgroup.size()) {
        std::size_t end = procSelfCgroup.find('\n', start);
        if (end == std::string::npos) end = procSelfCgroup.size();
        const std::string line = procSelfCgroup.substr(start, end - start);
        start = end + 1;
        // "0::/path" (v2) or "N:memory,...:/path" (v1).
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        std::filesystem::path base;
        const char* limitFile = nullptr;
        if (controllers.empty()) {
            // Beside the v1 hierarchies, v2 is mounted at unified/.
            std::error_code ec;
            base =
                std::filesystem::exists(root / "cgroup.controllers", ec) ? root : root / "unified";
            limitFile = "memory.max";
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            base = root / "memory";
            limitFile = "memory.limit_in_bytes";
        } else {
            continue;
        }
        // A limit on any group above this one holds for it too.
        std::filesystem::path at = std::filesystem::path(group).relative_path();
        for (int depth = 0; depth < 64; ++depth) {
            take(numberInFile(base / at / limitFile));
            if (at.empty()) break;
            at = at.parent_path();
        }
    }
    return lowest;
}

MemoryLimit memoryLimit() {
    MemoryLimit limit{machineMemoryBytes(), false};
    std::string groups;
    if (std::FILE* file = std::fopen("/proc/self/cgroup", "re")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && groups.size() < 65536) {
            groups.append(chunk, got);
        }
        std::fclose(file);
    }
    const std::uint64_t group = controlGroupLimitBytes(groups, "/sys/fs/cgroup");
    if (group != 0 && (limit.bytes == 0 || group < limit.bytes)) limit = {group, true};
    return limit;
}

std::string pictureSizeProblem(std::uint64_t width, std::uint64_t height, std::uint32_t threads,
                               const PictureExtras& extras, std::uint64_t memoryBytes,
                               [[maybe_unused]] bool groupLimit) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width < 1 || height < 1 || width > maxPictureSide || height > maxPictureSide) {
        return "'" + size + "': width and height must each be 1 to " +
               std::to_string(maxPictureSide);
    }
    const std::uint64_t needed = pictureMemoryBytes(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), threads, extras);
    // An unknown memory size refuses nothing: the kit's side limit still holds.
    if (memoryBytes != 0 && needed > memoryBytes / 2) {
#ifdef __EMSCRIPTEN__
        (void)groupLimit;
        // What the browser build can use is the page's memory, which grows up
        // to the program's limit, whatever the machine has.
        const std::string memory =
            "the " + gibibytes(memoryBytes) + " the page's memory can grow to";
#else
        const std::string memory =
            groupLimit ? "the " + gibibytes(memoryBytes) + " its control group may use"
                       : "this machine's " + gibibytes(memoryBytes);
#endif
        return "'" + size + "' would need " + gibibytes(needed) +
               " for its pixels and samples, more than half of " + memory;
    }
    return {};
}

std::uint32_t threadCount(const Options& options) {
    if (options.threads != 0) return options.threads;
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is not known, and a frame needs at least
    // one thread.
    return hardware != 0 ? hardware : 1;
}

std::optional<std::int64_t> frameLimit(const Options& options) {
    // An explicit --frames wins over the headless default. With neither, the empty result means
    // that there is no limit and the run waits for a key.
    if (options.frames) {
        return options.frames;
    }
    if (options.headless) {
        return headlessDefaultFrames;
    }
    return std::nullopt;
}

namespace {

// The options as written, before they are checked against each other and
// turned into Options; the pointers say whether an option was given at all.
struct GivenOptions {
    std::string size;
    std::string screenshot;
    std::string dataDir;
    std::string view;
    std::string inputFile;
    std::string record;
    std::string threads;
    std::string simd = "auto";
    std::string benchmark;
    std::string format;
    std::string output;
    std::string expectChecksum;
    std::string camera;
    std::string overlay;
    std::int64_t frames = 0;
    double timeStep = 0.0;
    std::uint32_t maxFps = 0;
    CLI::Option* framesOption = nullptr;
    CLI::Option* stepOption = nullptr;
    CLI::Option* inputOption = nullptr;
    CLI::Option* benchmarkOption = nullptr;
    CLI::Option* outputOption = nullptr;
    CLI::Option* cameraOption = nullptr;
    CLI::Option* maxFpsOption = nullptr;
};

// Where the picture goes, how long the run lasts and what drives its clock.
void addRunOptions(CLI::App& app, Options& options, GivenOptions& given) {
    app.add_option("--size", given.size,
                   "Window size in pixels, each side 1 to " + std::to_string(maxPictureSide) +
                       " (default: " + std::to_string(ptc::Console::defaultWidth) + "x" +
                       std::to_string(ptc::Console::defaultHeight) +
                       "); a size whose pixels and samples would need more than half of the "
                       "machine's memory is refused")
        ->type_name("WxH")
        ->check(validator(checkSize));
    auto* fullscreen = app.add_flag("--fullscreen", options.fullscreen,
                                    "Show the picture scaled to the whole screen")
                           ->disable_flag_override();
    given.framesOption = app.add_option("--frames", given.frames,
                                        "End after N frames (1 to " + std::to_string(maxFrames) +
                                            "), as if a key had been pressed")
                             ->type_name("N")
                             ->check(validator(checkFrameCount));
    app.add_flag("--headless", options.headless,
                 "Render offscreen without a window (" + std::to_string(headlessDefaultFrames) +
                     " frames unless --frames is given)")
        ->disable_flag_override()
        ->excludes(fullscreen);
    // The clock limits are too wide for to_string; the help states them as written.
    static_assert(maxTimeStep == 1e20 && maxStartTime == 1e9);
    given.stepOption =
        app.add_option("--time-step", given.timeStep,
                       "Drive the animation by a fixed clock advancing S seconds per frame, "
                       "0 to 1e20 (0: a still picture)")
            ->type_name("S")
            ->check(validator([](std::string& text) {
                return checkClockValue(text, 0.0, maxTimeStep, "0 to 1e20");
            }));
    app.add_option(
           "--start-time", options.startTime,
           "First reading of the fixed clock, -1e9 to 1e9 seconds, about 31 years (default 0)")
        ->type_name("T")
        ->check(validator([](std::string& text) {
            return checkClockValue(text, -maxStartTime, maxStartTime, "-1e9 to 1e9");
        }))
        ->needs(given.stepOption);
    app.add_option("--screenshot", given.screenshot,
                   "Write the last presented frame to FILE as a PNG image")
        ->type_name("FILE.png")
        ->check(validator(checkPngFile));
    app.add_option("--record", given.record,
                   "Also write every presented frame into a video, H.264 in FILE.mp4 or VP9 in "
                   "FILE.webm, at the fixed clock's rate (1 / --time-step, which may be 0.001 "
                   "to 10 s or 0) or 30 frames per second; made under a temporary name beside "
                   "FILE and renamed when complete")
        ->type_name("FILE")
        ->check(validator(checkVideoFile));
    app.add_option("--data", given.dataDir,
                   "The one readable folder the image files are read from. Without it each "
                   "image is looked for in the working directory, then in the program's own "
                   "data folder: share/kestonia beside the folder of an installed program "
                   "(/usr/bin/kestonia reads /usr/share/kestonia), or data/ beside a program "
                   "in its build folder. A missing or broken image gets one note on stderr "
                   "and its fallback")
        ->type_name("DIR")
        ->check(validator(checkDirectory));
}

// How the renderer works and what the run shows of it.
void addRendererOptions(CLI::App& app, Options& options, GivenOptions& given) {
    app.add_option("--threads", given.threads,
                   "Threads that share each frame, 0 to " + std::to_string(maxThreads) +
                       " (default 0: one per hardware thread); more threads than cores work "
                       "but only take turns. With --benchmark, sweep: 1, 2, 4, ... and every "
                       "hardware thread")
        ->type_name("N")
        ->check(validator([](std::string& text) {
            return text == "sweep" ? std::string() : checkThreads(text);
        }));
    app.add_flag("--trace-all", options.traceAll,
                 "Trace every pixel instead of interpolating between agreeing samples "
                 "(the exact picture, for comparison)")
        ->disable_flag_override();
    app.add_flag("--stats", options.stats,
                 "Add the points traced and interpolated and the rays of each kind, per "
                 "frame, and the render step's own times to the summary line")
        ->disable_flag_override();
    app.add_option("--text-scale", options.textScale,
                   "Draw the text on the picture N times its size, 1 (default) to " +
                       std::to_string(maxTextScale) +
                       ", to keep it readable where the picture is shown scaled down")
        ->type_name("N")
        ->check(validator(checkTextScale));
    app.add_option("--simd", given.simd,
                   "Vector instructions of the renderer: auto (default: the widest this "
                   "processor has), sse2, avx2 or avx512; the picture is the same for each. "
                   "With --benchmark, all: each target this processor has")
        ->type_name("TARGET")
        ->check(validator([](std::string& text) {
            return text == "all" ? std::string() : simdOptionProblem(text);
        }));

    app.add_flag("--explore", options.explore,
                 "Fly the camera with the keys and the mouse, pause and step the clock, switch "
                 "the renderer's modes and views (h in the window lists the keys)")
        ->disable_flag_override();
    app.add_option("--view", given.view,
                   "What the window shows: picture (default), samples (how each pixel was "
                   "obtained) or difference (against tracing every pixel)")
        ->type_name("NAME")
        ->check(validator([](std::string& text) {
            return renderViewNamed(text)
                       ? std::string()
                       : "expected picture, samples or difference, got '" + text + "'";
        }));
    given.inputOption =
        app.add_option("--input", given.inputFile,
                       "Replay the input events in FILE (one a line: FRAME down KEY, "
                       "FRAME up KEY, FRAME press KEY, FRAME drag DX DY)")
            ->type_name("FILE");
}

// The benchmark: a fixed workload timed, checked and reported.
void addBenchmarkOptions(CLI::App& app, GivenOptions& given) {
    given.benchmarkOption =
        app.add_option("--benchmark", given.benchmark,
                       "Measure the demo's flight offscreen and exit: NAME is 640x480, "
                       "1920x1080 (default) or 3840x2160; --threads, --simd, --trace-all and "
                       "--size apply (the last two make a workload of their own). Prints one "
                       "summary line; exit code 3 when the pictures' checksum is not the "
                       "expected one")
            ->type_name("[NAME]")
            ->expected(0, 1)
            ->check(validator([](std::string& text) {
                return text.empty() ? std::string() : benchmarkWorkloadProblem(text);
            }));
    app.add_option("--format", given.format,
                   "With --benchmark, also write the whole result, with the machine and the "
                   "program, as json or csv (to stdout, the summary line then to stderr)")
        ->type_name("FORMAT")
        ->check(validator([](std::string& text) {
            return text == "json" || text == "csv" ? std::string()
                                                   : "expected json or csv, got " + echoed(text);
        }));
    given.outputOption =
        app.add_option("--output", given.output,
                       "With --format, write the result to FILE instead of stdout (under a "
                       "temporary name beside it, renamed when complete)")
            ->type_name("FILE")
            ->check(validator([](std::string& text) { return OutputFile::targetProblem(text); }));
    app.add_option("--expect-checksum", given.expectChecksum,
                   "With --benchmark, the checksum the pictures must give (16 hex digits) "
                   "instead of the program's own, e.g. one from another machine for a --size "
                   "workload")
        ->type_name("HEX")
        ->check(validator([](std::string& text) {
            std::uint64_t value = 0;
            return parseChecksum(text, value) ? std::string()
                                              : "expected 16 hex digits, got " + echoed(text);
        }));
}

// What a person using the demo sets for a view of their own.
void addViewOptions(CLI::App& app, Options& options, GivenOptions& given) {
    given.cameraOption =
        app.add_option("--camera", given.camera,
                       "Start the explorer at this camera, or hold the plain demo's camera "
                       "there: X,Y,Z in the room's units (X and Y -248 to 248, Z 8 to 248), "
                       "YAW and PITCH in degrees (0 looks along +x, 90 along +y; PITCH -85 "
                       "to 85 above the horizontal), as c in the explorer prints it")
            ->type_name("X,Y,Z,YAW,PITCH")
            ->check(validator([](std::string& text) {
                std::string problem;
                return parseCameraPlacement(text, problem) ? std::string() : problem;
            }));
    app.add_option("--overlay", given.overlay,
                   "What is drawn over the picture, in the window, p, --screenshot and "
                   "--record: all (default: the frame rate and the logo), rate (the frame "
                   "rate alone) or none (the render alone)")
        ->type_name("WHAT")
        ->check(validator([](std::string& text) {
            return text == "all" || text == "rate" || text == "none"
                       ? std::string()
                       : "expected all, rate or none, got '" + text + "'";
        }));
    given.maxFpsOption =
        app.add_option("--max-fps", given.maxFps,
                       "Present at most N frames a second, 0 to " +
                           std::to_string(maxFramesPerSecondCap) +
                           " (0: no cap; in a window it also lets the fixed clock run as fast "
                           "as frames are made)")
            ->type_name("N")
            ->check(validator([](std::string& text) {
                const std::optional<std::uint64_t> n = wholeNumber(text);
                return n && *n <= maxFramesPerSecondCap
                           ? std::string()
                           : "expected a whole number of frames a second from 0 to " +
                                 std::to_string(maxFramesPerSecondCap) + ", got '" + text + "'";
            }));
    app.add_flag("--vsync", options.vsync,
                 "Present each frame in step with the display's refresh, where the display "
                 "allows it")
        ->disable_flag_override();
    app.add_option("--supersample", options.supersample,
                   "Trace N x N samples per pixel on a fixed pattern and average them, N 1 to " +
                       std::to_string(maxSupersample) +
                       " (default 1), for smooth stills and videos")
        ->type_name("N")
        ->check(validator([](std::string& text) {
            const std::optional<std::uint64_t> n = wholeNumber(text);
            return n && *n >= 1 && *n <= maxSupersample
                       ? std::string()
                       : "expected a whole number from 1 to " + std::to_string(maxSupersample) +
                             ", got '" + text + "'";
        }));
}

// CLI11's own verdict: the exit code when the run ends here (help, version,
// or a value the validators refuse), nothing when it goes on.
std::optional<int> parseArguments(CLI::App& app, int argc, const char* const* argv,
                                  std::ostream& out, std::ostream& err) {
    try {
        if (const std::string problem = emptyValueProblem(argc, argv); !problem.empty()) {
            throw CLI::ValidationError(problem);
        }
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& error) {
        err << "kestonia: " << plainParseMessage(oneLine(error.what()))
            << " (see kestonia --help)\n";
        return 2;
    }
    return std::nullopt;
}

// The benchmark's workload fixes the frames, the clock and what is drawn, so
// the options that set them are refused beside it. False after the one line.
bool takeBenchmark(const GivenOptions& given, Options& options, std::ostream& err) {
    const std::pair<bool, const char*> excluded[] = {
        {given.framesOption->count() > 0, "--frames"},
        {given.stepOption->count() > 0, "--time-step"},
        {!given.screenshot.empty(), "--screenshot"},
        {!given.record.empty(), "--record"},
        {options.explore, "--explore"},
        {!given.view.empty(), "--view"},
        {given.inputOption->count() > 0, "--input"},
        {options.fullscreen, "--fullscreen"},
        {options.stats, "--stats"},
        {given.cameraOption->count() > 0, "--camera"},
        {options.supersample != 1, "--supersample"},
        {given.maxFpsOption->count() > 0, "--max-fps"},
        {options.vsync, "--vsync"},
        {!given.overlay.empty(), "--overlay"},
    };
    for (const auto& [isGiven, name] : excluded) {
        if (!isGiven) continue;
        err << "kestonia: --benchmark cannot be combined with " << name
            << " (the workload fixes its frames, clock and picture) (see kestonia --help)\n";
        return false;
    }
    if (options.simdSweep && options.threadSweep) {
        err << "kestonia: --simd all and --threads sweep cannot be combined (see kestonia "
               "--help)\n";
        return false;
    }
    if (given.outputOption->count() > 0 && given.format.empty()) {
        err << "kestonia: --output needs --format json or csv (see kestonia --help)\n";
        return false;
    }
    options.benchmark = given.benchmark;
    options.headless = true;
    if (!given.format.empty()) options.benchmarkFormat = given.format;
    if (!given.output.empty()) options.benchmarkOutput = given.output;
    if (!given.expectChecksum.empty()) {
        std::uint64_t value = 0;
        parseChecksum(given.expectChecksum, value);
        options.expectChecksum = value;
    }
    if (given.size.empty()) {
        const BenchmarkWorkload workload = *benchmarkWorkloadNamed(
            given.benchmark.empty() ? std::string(defaultBenchmarkWorkload) : given.benchmark);
        const std::string problem =
            pictureSizeProblem(workload.width, workload.height, threadCount(options),
                               PictureExtras{.headless = true}, machineMemoryBytes());
        if (!problem.empty()) {
            err << "kestonia: --benchmark: " << problem << " (see kestonia --help)\n";
            return false;
        }
    }
    return true;
}

// The options that only mean something to the benchmark. False after the
// one line naming the first of them given without it.
bool noBenchmarkOnlyOptions(const GivenOptions& given, const Options& options, std::ostream& err) {
    const std::pair<bool, const char*> needed[] = {
        {options.simdSweep, "--simd all"},
        {options.threadSweep, "--threads sweep"},
        {given.outputOption->count() > 0, "--output"},
        {!given.format.empty(), "--format"},
        {!given.expectChecksum.empty(), "--expect-checksum"},
    };
    for (const auto& [isGiven, name] : needed) {
        if (!isGiven) continue;
        err << "kestonia: " << name << " needs --benchmark (see kestonia --help)\n";
        return false;
    }
    return true;
}

// The size against the memory of the machine (or its control group), with
// everything else the run will keep at that size. False after the one line.
bool takeSize(const GivenOptions& given, Options& options, std::ostream& err) {
    // The validator has bounded both sides, so they fit the window's type.
    const SizeText parsed = *readSize(given.size);
    const bool views = options.explore || (!given.view.empty() && given.view != "picture");
    const MemoryLimit limit = memoryLimit();
    const std::string problem = pictureSizeProblem(
        parsed.width, parsed.height, threadCount(options),
        PictureExtras{.headless = options.headless,
                      .screenshot = !given.screenshot.empty(),
                      .views = views,
                      .record = !given.record.empty(),
                      .container = videoContainerFor(given.record).value_or(VideoContainer::Mp4),
                      .supersample = options.supersample > 1 || options.explore},
        limit.bytes, limit.ofGroup);
    if (!problem.empty()) {
        err << "kestonia: --size: " << problem << " (see kestonia --help)\n";
        return false;
    }
    options.width = static_cast<std::int32_t>(parsed.width);
    options.height = static_cast<std::int32_t>(parsed.height);
    return true;
}

// The script is read whole now, so that a bad line ends the run before
// anything opens. False after the one line.
bool takeInputScript(const GivenOptions& given, Options& options, std::ostream& err) {
    std::string problem;
    std::optional<std::vector<ptc::ScriptedEvent>> script =
        readInputScript(given.inputFile, problem);
    if (!script) {
        err << "kestonia: --input: '" << oneLine(given.inputFile) << "' " << problem
            << " (see kestonia --help)\n";
        return false;
    }
    options.inputScript = std::move(*script);
    return true;
}

// A video needs a clock it can give a frame rate, and a file of its own.
// False after the one line.
bool takeRecording(const GivenOptions& given, Options& options, std::ostream& err) {
    const std::string problem = videoClockProblem(options.timeStep);
    if (!problem.empty()) {
        err << "kestonia: --record: " << problem << " (see kestonia --help)\n";
        return false;
    }
    if (!given.screenshot.empty() && sameOutputFile(given.record, given.screenshot)) {
        err << "kestonia: --record and --screenshot name the same file ('" << oneLine(given.record)
            << "', '" << oneLine(given.screenshot) << "') (see kestonia --help)\n";
        return false;
    }
    options.record = given.record;
    return true;
}

// The options that need no check beyond their validators.
void takePlainOptions(const GivenOptions& given, Options& options) {
    if (given.framesOption->count() > 0) options.frames = given.frames;
    if (given.stepOption->count() > 0) options.timeStep = given.timeStep;
    if (!given.screenshot.empty()) options.screenshot = given.screenshot;
    if (!given.dataDir.empty()) options.dataDir = given.dataDir;
    if (!given.view.empty()) options.view = *renderViewNamed(given.view);
}

void takeViewOptions(const GivenOptions& given, Options& options) {
    options.simd = options.simdSweep ? std::nullopt : simdOptionTarget(given.simd);
    if (given.cameraOption->count() > 0) {
        std::string problem;
        options.camera = parseCameraPlacement(given.camera, problem);
    }
    if (given.overlay == "rate") options.overlay = Overlay::Rate;
    if (given.overlay == "none") options.overlay = Overlay::None;
    if (given.maxFpsOption->count() > 0) options.maxFps = given.maxFps;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err) {
    Options options;
    GivenOptions given;

    CLI::App app("Kestonia I: a real-time ray-tracing demo. Runs until a key is pressed.",
                 "kestonia");
    app.set_version_flag("--version", std::string("kestonia ") + KESTONIA_VERSION);
    // A repeated option takes its last value, so a wrapper's defaults can be
    // overridden by appending (make run ARGS="--frames 300").
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(keysHelpText());
    addRunOptions(app, options, given);
    addRendererOptions(app, options, given);
    addBenchmarkOptions(app, given);
    addViewOptions(app, options, given);

    if (const std::optional<int> exitCode = parseArguments(app, argc, argv, out, err)) {
        return {std::nullopt, *exitCode};
    }

    if (given.threads == "sweep") {
        options.threadSweep = true;
    } else if (!given.threads.empty()) {
        options.threads = static_cast<std::uint32_t>(*wholeNumber(given.threads));
    }
    options.simdSweep = given.simd == "all";
    const bool benchmarkGiven = given.benchmarkOption->count() > 0;
    if (benchmarkGiven ? !takeBenchmark(given, options, err)
                       : !noBenchmarkOnlyOptions(given, options, err)) {
        return {std::nullopt, 2};
    }
    if (!given.size.empty() && !takeSize(given, options, err)) return {std::nullopt, 2};
    takePlainOptions(given, options);
    if (given.inputOption->count() > 0 && !takeInputScript(given, options, err)) {
        return {std::nullopt, 2};
    }
    if (!given.record.empty() && !takeRecording(given, options, err)) return {std::nullopt, 2};
    takeViewOptions(given, options);
    return {options, 0};
}
