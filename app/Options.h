#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/CameraPlacement.h"
#include "app/RenderView.h"
#include "app/VideoFormat.h"
#include "kit/Event.h"
#include "kit/KitSettings.h"
#include "render/simd/SimdTarget.h"

// What is drawn over the render: the frame-rate text (and the explorer's
// statistics line) and the logo, the rate alone, or nothing.
enum class Overlay { All, Rate, None };

// What the command line asked for. With no option at all the program behaves
// as the plain demo: a window of the kit's default size, the wall clock, and
// each image read from the working directory or else the program's own data
// folder.
struct Options {
    std::int32_t width = 0;  // 0 and 0: the kit's default size
    std::int32_t height = 0;
    bool fullscreen = false;
    bool headless = false;
    std::optional<std::int64_t> frames;
    std::optional<double> timeStep;  // set: the fixed-step clock
    double startTime = 0.0;
    std::optional<std::filesystem::path> screenshot;
    // Set: the one folder the images are read from.
    std::optional<std::filesystem::path> dataDir;
    // Set: every presented frame also goes into this video (.mp4 or .webm).
    std::optional<std::filesystem::path> record;
    // Threads that share each frame; 0: every hardware thread.
    std::uint32_t threads = 0;
    // Trace every pixel instead of interpolating between agreeing neighbours.
    bool traceAll = false;
    // Add the per-frame sample and ray counts to the summary line.
    bool stats = false;
    // Fly the camera by keys and mouse instead of the fixed flight.
    bool explore = false;
    // What the window shows of each frame.
    RenderView view = RenderView::Picture;
    // Input events to replay (--input), already read and checked.
    std::vector<ptc::ScriptedEvent> inputScript;
    // The overlays' text is drawn this many times its size (1 to 8), for a
    // picture shown scaled down.
    std::uint32_t textScale = 1;
    // The vector instruction set of the renderer's packet walks; empty: the
    // widest the processor has.
    std::optional<SimdTarget> simd;

    // --benchmark [NAME]: run the named workload (empty: the default one)
    // and report it instead of the demo.
    std::optional<std::string> benchmark;
    // --format: the benchmark's report, "json" or "csv"; "text": the summary
    // line alone.
    std::string benchmarkFormat = "text";
    // --output: the file the report goes to instead of stdout.
    std::optional<std::filesystem::path> benchmarkOutput;
    // --expect-checksum: the checksum the workload must give, instead of the
    // program's own.
    std::optional<std::uint64_t> expectChecksum;
    // --simd all, --threads sweep: the benchmark on every vector target the
    // processor has, or on 1, 2, 4, ... and every hardware thread.
    bool simdSweep = false;
    bool threadSweep = false;
    // Set: where the explorer starts, or where the plain demo's camera stays.
    std::optional<CameraPlacement> camera;
    Overlay overlay = Overlay::All;
    // Set: at most this many frames presented a second (0: no cap, which
    // also lifts a window's pacing of the fixed clock).
    std::optional<std::uint32_t> maxFps;
    // Present in step with the display's refresh where it allows it.
    bool vsync = false;
    // Samples per pixel along each side, 1 to 4: N x N in all.
    std::uint32_t supersample = 1;
};

inline constexpr std::uint32_t maxFramesPerSecondCap = 10000;
inline constexpr std::uint32_t maxSupersample = 4;

// Each side of the picture is at most this: the kit's consoles and surfaces
// refuse larger ones.
inline constexpr std::uint32_t maxPictureSide = ptc::maxSide;

// What a run keeps in memory beside the picture and its samples.
struct PictureExtras {
    bool headless = false;    // no window: no window frame buffer
    bool screenshot = false;  // the copy handed to the PNG writer
    bool views = false;       // the explorer, or a view other than the picture
    bool record = false;      // the video's queue and encoder
    VideoContainer container = VideoContainer::Mp4;  // the encoder, when recording
    bool supersample = false;  // the sums of a supersampled or refined picture
};

// What a picture of this size keeps allocated while the demo runs: the
// surface, the console's two frames, the window's own frame buffer (not
// headless), the screenshot's copy (when one is written), the sums of a
// supersampled picture, the video's queue and encoder (when recording), with
// views (the explorer, or a view other
// than the picture) the difference view's frame traced everywhere and the
// samples view's class of every point, without them and with more than one
// thread the two pictures of a frame shown while the next is drawn, and the
// rows of samples the renderer's threads work on.
std::uint64_t pictureMemoryBytes(std::uint32_t width, std::uint32_t height, std::uint32_t threads,
                                 const PictureExtras& extras);

// The machine's physical memory in bytes (0 when it cannot be told).
std::uint64_t machineMemoryBytes();

// The memory this process may use: the machine's, or its control group's
// limit where that is lower (a container, a systemd slice), which the
// kernel enforces by killing the process.
struct MemoryLimit {
    std::uint64_t bytes = 0;  // 0: unknown
    bool ofGroup = false;     // the control group's limit
};
MemoryLimit memoryLimit();

// The lowest memory limit (cgroup v2 memory.max, v1 memory.limit_in_bytes)
// on the way from the control group named in `procSelfCgroup` (the text of
// /proc/self/cgroup) up to the root of the hierarchy mounted at `root`; 0
// when there is none.
std::uint64_t controlGroupLimitBytes(const std::string& procSelfCgroup,
                                     const std::filesystem::path& root);

// Why a picture of this size cannot be run on a machine with `memoryBytes`
// of memory, or an empty string. A picture may take at most half of the
// memory, leaving the rest to the system and to what the estimate leaves out
// (thread stacks, libraries, the display's own copies).
std::string pictureSizeProblem(std::uint64_t width, std::uint64_t height, std::uint32_t threads,
                               const PictureExtras& extras, std::uint64_t memoryBytes,
                               bool groupLimit = false);

// The fixed clock's limits. The animation repeats its flight in a period,
// so any reading gives a picture; the start is bounded to what a person can
// mean (about 31 years either way), where a double still tells frames apart.
inline constexpr double maxStartTime = 1e9;
inline constexpr double maxTimeStep = 1e20;

// The overlays' text is enlarged at most this many times.
inline constexpr std::uint32_t maxTextScale = 8;

// The number of threads a run uses: the option's, or every hardware thread.
std::uint32_t threadCount(const Options& options);

// A headless run without --frames stops after this many frames.
inline constexpr std::int64_t headlessDefaultFrames = 100;

// The number of frames after which the run ends as if a key had been pressed,
// or nothing when only a key ends it.
std::optional<std::int64_t> frameLimit(const Options& options);

struct CommandLine {
    std::optional<Options> options;  // empty: the program ends with exitCode
    int exitCode = 0;
};

// --help and --version print to `out` and end with 0; a bad value prints one
// line naming the option to `err` and ends with 2.
CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err);
