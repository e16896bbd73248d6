#include "app/Options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <system_error>
#include <thread>

#ifndef KESTONIA_VERSION
#define KESTONIA_VERSION "unknown"
#endif

namespace {

// The upper bound keeps a typing slip from asking for gigabytes of pixels.
constexpr int minSide = 1;
constexpr int maxSide = 8192;
constexpr std::int64_t maxFrames = 1'000'000'000;
// More threads than this only cost memory and switching.
constexpr std::uint32_t maxThreads = 1024;

std::string checkSize(const std::string& text) {
    static const std::regex pattern("([0-9]{1,6})[xX]([0-9]{1,6})");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) {
        return "expected WIDTHxHEIGHT such as 640x480, got '" + text + "'";
    }
    const int w = std::stoi(match[1].str());
    const int h = std::stoi(match[2].str());
    for (const int side : {w, h}) {
        if (side < minSide || side > maxSide) {
            return "'" + text + "': width and height must each be between " +
                   std::to_string(minSide) + " and " + std::to_string(maxSide);
        }
    }
    return {};
}

std::string checkWritableFile(const std::string& text) {
    namespace fs = std::filesystem;
    if (text.empty()) {
        return "the file name is empty";
    }
    const fs::path path(text);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return "'" + text + "' is a folder";
    }
    if (fs::exists(path, ec)) {
        return ::access(path.c_str(), W_OK) == 0 ? std::string() : "'" + text + "' cannot be written";
    }
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec)) {
        return "folder '" + parent.string() + "' does not exist";
    }
    if (::access(parent.c_str(), W_OK) != 0) {
        return "folder '" + parent.string() + "' cannot be written";
    }
    return {};
}

// CLI11 would accept "nan" and "inf" for a double, which would make every
// clock reading meaningless, so both numbers are checked here first.
std::string checkFinite(const std::string& text, bool allowNegative) {
    double value = 0.0;
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        if (used != text.size()) {
            return "'" + text + "' is not a number";
        }
    } catch (const std::exception&) {
        return "'" + text + "' is not a number";
    }
    if (!std::isfinite(value)) {
        return "'" + text + "' is not a finite number";
    }
    if (!allowNegative && value < 0.0) {
        return "'" + text + "' is negative";
    }
    return {};
}

std::string checkFrameCount(const std::string& text) {
    static const std::regex pattern("[0-9]{1,10}");
    if (!std::regex_match(text, pattern) || std::stoll(text) < 1 ||
        std::stoll(text) > maxFrames) {
        return "expected a whole number of frames from 1 to " + std::to_string(maxFrames) +
               ", got '" + text + "'";
    }
    return {};
}

std::string checkThreads(const std::string& text) {
    static const std::regex pattern("[0-9]{1,5}");
    if (!std::regex_match(text, pattern) || std::stoul(text) > maxThreads) {
        return "expected a whole number of threads from 0 (every hardware thread) to " +
               std::to_string(maxThreads) + ", got '" + text + "'";
    }
    return {};
}

std::string checkDirectory(const std::string& text) {
    std::error_code ec;
    if (!std::filesystem::is_directory(text, ec)) {
        return "folder '" + text + "' does not exist";
    }
    return {};
}

// The validators carry no description, so the help shows only the type names.
CLI::Validator validator(std::function<std::string(std::string&)> check) {
    return CLI::Validator(std::move(check), "", "");
}

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::uint32_t threadCount(const Options& options) {
    if (options.threads != 0) return options.threads;
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware != 0 ? hardware : 1;
}

std::optional<std::int64_t> frameLimit(const Options& options) {
    if (options.frames) {
        return options.frames;
    }
    if (options.headless) {
        return headlessDefaultFrames;
    }
    return std::nullopt;
}

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err) {
    Options options;
    std::string size;
    std::string screenshot;
    std::string dataDir;
    std::int64_t frames = 0;
    double timeStep = 0.0;

    CLI::App app("Kestonia I: a real-time ray-tracing demo. Runs until a key is pressed.",
                 "kestonia");
    app.set_version_flag("--version", std::string("kestonia ") + KESTONIA_VERSION);
    // A repeated option takes its last value, so a wrapper's defaults can be
    // overridden by appending (make run ARGS="--frames 300").
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    app.add_option("--size", size, "Window size in pixels (default: 640x480)")
        ->type_name("WxH")
        ->check(validator(checkSize));
    auto* fullscreen = app.add_flag("--fullscreen", options.fullscreen,
                                    "Show the picture scaled to the whole screen");
    auto* framesOption =
        app.add_option("--frames", frames, "End after N frames, as if a key had been pressed")
            ->type_name("N")
            ->check(validator(checkFrameCount));
    app.add_flag("--headless", options.headless,
                 "Render offscreen without a window (100 frames unless --frames is given)")
        ->excludes(fullscreen);
    auto* step =
        app.add_option("--time-step", timeStep,
                       "Drive the animation by a fixed clock advancing S seconds per frame")
            ->type_name("S")
            ->check(validator([](std::string& text) { return checkFinite(text, false); }));
    app.add_option("--start-time", options.startTime, "First reading of the fixed clock, seconds")
        ->type_name("T")
        ->check(validator([](std::string& text) { return checkFinite(text, true); }))
        ->needs(step);
    app.add_option("--screenshot", screenshot,
                   "Write the last presented frame to FILE as a PNG image")
        ->type_name("FILE.png")
        ->check(validator(checkWritableFile));
    app.add_option("--data", dataDir, "Folder the image files are read from (default: .)")
        ->type_name("DIR")
        ->check(validator(checkDirectory));
    app.add_option("--threads", options.threads,
                   "Threads that share each frame, at most 1024; 0 or none: every hardware "
                   "thread. More threads than cores work, but gain nothing")
        ->type_name("N")
        ->check(validator(checkThreads));
    app.add_flag("--trace-all", options.traceAll,
                 "Trace every pixel instead of interpolating between agreeing samples "
                 "(the exact picture, for comparison)");
    app.add_flag("--stats", options.stats,
                 "Add the points traced and interpolated and the rays of each kind, per "
                 "frame, to the summary line");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        err << "kestonia: " << oneLine(error.what()) << " (see kestonia --help)\n";
        return {std::nullopt, 2};
    }

    if (!size.empty()) {
        const auto x = size.find_first_of("xX");
        options.width = std::stoi(size.substr(0, x));
        options.height = std::stoi(size.substr(x + 1));
    }
    if (framesOption->count() > 0) {
        options.frames = frames;
    }
    if (step->count() > 0) {
        options.timeStep = timeStep;
    }
    if (!screenshot.empty()) {
        options.screenshot = screenshot;
    }
    if (!dataDir.empty()) {
        options.dataDir = dataDir;
    }
    return {options, 0};
}
