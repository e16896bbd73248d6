/*
 * Checks how the command line becomes an Options value, and the helpers for threads, vector
 * targets and memory limits that go with it. parse() calls parseCommandLine() as main would, with
 * string streams in place of the terminal. The contract tested throughout is that accepted
 * arguments give options, help and version give none and exit code 0, and bad arguments give none,
 * exit code 2 and a single line naming the option and --help. The memory tests pass the machine's
 * figures in as arguments, so most of them do not depend on where they run.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Options.h"
#include "app/SimdOption.h"
#include "app/VideoFormat.h"
#include "render/frame/Renderer.h"

namespace {

// The result of one command line with everything it printed. commandLine.options is empty when the
// program should end at once, and exitCode then says how.
struct Parsed {
    CommandLine commandLine;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<std::string> args) {
    // Parsing starts after argv[0], so the program's name goes in front. It must be inserted
    // before the pointers are collected, because growing the vector moves the strings and would
    // leave them dangling.
    args.insert(args.begin(), "kestonia");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    CommandLine commandLine =
        parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    return {commandLine, out.str(), err.str()};
}

TEST(Options, NoOptionIsThePlainDemo) {
    const Parsed p = parse({});
    ASSERT_TRUE(p.commandLine.options);
    const Options& o = *p.commandLine.options;
    // A width and height of 0 stand for "no size given".
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.frames);
    EXPECT_FALSE(o.timeStep);
    EXPECT_FALSE(o.screenshot);
    EXPECT_FALSE(o.dataDir);  // searched for
    EXPECT_FALSE(o.record);
    EXPECT_FALSE(frameLimit(o));
    EXPECT_TRUE(p.err.empty());
}

TEST(Options, ReadsEveryValue) {
    const std::string dir = testing::TempDir();
    // "-4.5" starts with a dash and must still be taken as the value of --start-time, not as
    // another option.
    const Parsed p = parse({"--size", "1281x721", "--frames", "300", "--time-step", "0.02",
                            "--start-time", "-4.5", "--screenshot", dir + "/shot.png", "--data",
                            dir, "--fullscreen", "--record", dir + "/clip.webm"});
    ASSERT_TRUE(p.commandLine.options) << p.err;
    const Options& o = *p.commandLine.options;
    EXPECT_EQ(o.width, 1281);
    EXPECT_EQ(o.height, 721);
    EXPECT_EQ(o.frames, 300);
    EXPECT_EQ(o.timeStep, 0.02);
    EXPECT_EQ(o.startTime, -4.5);
    EXPECT_EQ(o.screenshot, std::filesystem::path(dir + "/shot.png"));
    EXPECT_EQ(o.dataDir, std::filesystem::path(dir));
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.record, std::filesystem::path(dir + "/clip.webm"));
    EXPECT_EQ(frameLimit(o), 300);
}

TEST(Options, HeadlessRunsAHundredFramesUnlessToldOtherwise) {
    // A headless run has nobody to end it, so it gets a limit of its own; the plain demo above has
    // none.
    EXPECT_EQ(frameLimit(*parse({"--headless"}).commandLine.options), 100);
    EXPECT_EQ(frameLimit(*parse({"--headless", "--frames", "7"}).commandLine.options), 7);
}

TEST(Options, HelpAndVersionEndWithZero) {
    const Parsed help = parse({"--help"});
    EXPECT_FALSE(help.commandLine.options);
    EXPECT_EQ(help.commandLine.exitCode, 0);
    // Help that was asked for goes to the output stream, unlike the error messages.
    EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
    const Parsed version = parse({"--version"});
    EXPECT_FALSE(version.commandLine.options);
    EXPECT_EQ(version.commandLine.exitCode, 0);
    EXPECT_EQ(version.out.rfind("kestonia ", 0), 0u) << version.out;
}

TEST(Options, TheExplorerItsViewsAndItsScript) {
    const Parsed plain = parse({});
    ASSERT_TRUE(plain.commandLine.options);
    EXPECT_FALSE(plain.commandLine.options->explore);
    EXPECT_EQ(plain.commandLine.options->view, RenderView::Picture);
    EXPECT_TRUE(plain.commandLine.options->inputScript.empty());

    const std::string script = testing::TempDir() + "/options-flight.txt";
    std::ofstream(script) << "0 down w\n3 press space\n";
    const Parsed p = parse({"--explore", "--view", "difference", "--input", script});
    ASSERT_TRUE(p.commandLine.options) << p.err;
    const Options& o = *p.commandLine.options;
    EXPECT_TRUE(o.explore);
    EXPECT_EQ(o.view, RenderView::Difference);
    // Two lines make three events, since the press counts twice: down in frame 3 and up in frame
    // 4.
    ASSERT_EQ(o.inputScript.size(), 3u);
    EXPECT_EQ(o.inputScript[2].frame, 4u);
    for (const char* name : {"picture", "samples", "difference"}) {
        const Parsed v = parse({"--view", name});
        ASSERT_TRUE(v.commandLine.options) << name;
        EXPECT_EQ(renderViewName(v.commandLine.options->view), name);
    }

    // A bad line names the file and the line.
    std::ofstream(script) << "0 down w\n\n2 hop w\n";
    const Parsed bad = parse({"--input", script});
    EXPECT_EQ(bad.commandLine.exitCode, 2);
    EXPECT_EQ(bad.err, "kestonia: --input: '" + script +
                           "' line 3: expected down, up, press or drag, got 'hop' (see kestonia "
                           "--help)\n");
    std::filesystem::remove(script);
}

TEST(Options, BadValuesGiveOneLineNamingTheOptionAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    // Each row should be wrong in one way, so that the option named is the one at fault. The far
    // start times therefore come with a valid time step, while "--start-time 2" stands alone
    // because a start without a step is itself refused. The flags with a value are looked up
    // without their dashes.
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--size", "0x0"}, "--size"},
        {{"--size", "abc"}, "--size"},
        {{"--size", "99999x480"}, "--size"},
        {{"--size"}, "--size"},
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "2.5"}, "--frames"},
        {{"--time-step", "-0.1"}, "--time-step"},
        {{"--time-step", "nan"}, "--time-step"},
        {{"--start-time", "2"}, "--start-time"},
        {{"--screenshot", "/nonexistent-folder/shot.png"}, "--screenshot"},
        {{"--screenshot", testing::TempDir()}, "--screenshot"},
        {{"--data", "/nonexistent-folder"}, "--data"},
        {{"--headless", "--fullscreen"}, "--headless"},
        // Sizes no kit surface can have, however much memory there is.
        {{"--size", "100000x100000"}, "--size"},
        {{"--size", "65536x65536"}, "--size"},
        {{"--size", "16385x1"}, "--size"},
        {{"--size", "1x0"}, "--size"},
        {{"--size", "99999999999999999999999x1"}, "--size"},
        {{"--size", "-4x4"}, "--size"},
        {{"--frames", "1000000001"}, "--frames"},
        {{"--threads", "1025"}, "--threads"},
        {{"--text-scale", "0"}, "--text-scale"},
        {{"--text-scale", "9"}, "--text-scale"},
        {{"--threads", "-1"}, "--threads"},
        {{"--time-step", "1e21"}, "--time-step"},
        {{"--time-step", "inf"}, "--time-step"},
        {{"--time-step", "0.02", "--start-time", "1e31"}, "--start-time"},
        {{"--time-step", "0.02", "--start-time", "-1e31"}, "--start-time"},
        {{"--time-step", "0.02", "--start-time", "-inf"}, "--start-time"},
        {{"--data", "/etc/hostname"}, "--data"},
        {{"--view", "pictures"}, "--view"},
        {{"--view"}, "--view"},
        {{"--input", "/nonexistent-folder/flight.txt"}, "--input"},
        {{"--input", testing::TempDir()}, "--input"},
        {{"--input"}, "--input"},
        {{"--record", testing::TempDir() + "/clip.avi"}, "--record"},
        {{"--record", testing::TempDir() + "/clip"}, "--record"},
        {{"--record", testing::TempDir() + "/.mp4/"}, "--record"},
        {{"--record", "/nonexistent-folder/clip.mp4"}, "--record"},
        {{"--record", ""}, "--record"},
        // A video's frame rate cannot follow these clocks.
        {{"--time-step", "20", "--record", testing::TempDir() + "/clip.mp4"}, "--record"},
        {{"--time-step", "0.0005", "--record", testing::TempDir() + "/clip.webm"}, "--record"},
        {{"--simd", "avx"}, "--simd"},
        {{"--simd", ""}, "--simd"},
        {{"--simd", "AVX2"}, "--simd"},
        // A flag takes no value: "=0" does not turn it off, nor "=1" on.
        {{"--explore=1"}, "explore"},
        {{"--explore=0"}, "explore"},
        {{"--trace-all=yes"}, "trace-all"},
        {{"--stats=no"}, "stats"},
        {{"--headless=1"}, "headless"},
        {{"--fullscreen=on"}, "fullscreen"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        const std::string what = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_FALSE(p.commandLine.options) << what;
        EXPECT_EQ(p.commandLine.exitCode, 2) << what;
        EXPECT_NE(p.err.find(c.named), std::string::npos) << what << ": " << p.err;
        EXPECT_NE(p.err.find("--help"), std::string::npos) << what << ": " << p.err;
        // Needed for the next check: with an empty text, find() gives npos and size() - 1 wraps
        // around to the same value, so the comparison would pass.
        ASSERT_FALSE(p.err.empty()) << what;
        // The first newline is also the last character, which means exactly one line.
        EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << what << ": " << p.err;
        EXPECT_TRUE(p.out.empty()) << what;
    }
}

// The screenshot is written after the video is closed, so one file for both
// would lose the video: refused under any of its names.
TEST(Options, ARecordingAndAScreenshotCannotShareAFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "options-same-file";
    // Left over from an aborted run, the old links would make creating them again fail. The "sub"
    // folder made next is needed for the path "sub/../kept.mp4" to resolve.
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    { std::ofstream(dir / "kept.mp4") << "video"; }
    // A hard link is a second name of the same file with nothing in its path to show it, so
    // comparing paths is not enough; a symbolic link can be followed to its target.
    fs::create_hard_link(dir / "kept.mp4", dir / "hard.png");
    fs::create_symlink(dir / "kept.mp4", dir / "soft.png");
    const fs::path previous = fs::current_path();
    // The cases use relative names, which depend on the working directory. That belongs to the
    // whole process, so it is put back below, before the folder is removed.
    fs::current_path(dir);
    struct Case {
        std::string record;
        std::string screenshot;
    };
    // (A screenshot's name ends in .png and a video's does not, so only links
    // can join them.)
    for (const Case& c : {Case{"kept.mp4", "hard.png"}, Case{"kept.mp4", "./soft.png"},
                          Case{"sub/../kept.mp4", (dir / "soft.png").string()}}) {
        const Parsed p = parse({"--record", c.record, "--screenshot", c.screenshot});
        const std::string what = c.record + " / " + c.screenshot;
        EXPECT_FALSE(p.commandLine.options) << what;
        EXPECT_EQ(p.commandLine.exitCode, 2) << what;
        EXPECT_NE(p.err.find("--record"), std::string::npos) << what << ": " << p.err;
        EXPECT_NE(p.err.find("--screenshot"), std::string::npos) << what << ": " << p.err;
        EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << what << ": " << p.err;
    }
    // Different files, even of similar names, are fine.
    for (const Case& c : {Case{"clip.mp4", "clip.png"}, Case{"sub/clip.mp4", "clip.png"},
                          Case{"kept.mp4", "new.png"}}) {
        // The last of these pairs names a video that already exists: that alone is no reason to
        // refuse it.
        const Parsed p = parse({"--record", c.record, "--screenshot", c.screenshot});
        EXPECT_TRUE(p.commandLine.options) << c.record << " / " << c.screenshot << ": " << p.err;
    }
    fs::current_path(previous);
    fs::remove_all(dir);
}

// ".mp4" alone is a name without an extension; saying it must end in .mp4
// would puzzle.
TEST(Options, AVideoNameOfOnlyAnExtensionAsksForANameBeforeIt) {
    // The letter case of the extension does not matter, and a folder in front does not count as a
    // name.
    for (const std::string name : {".mp4", ".WebM", "sub/.mp4"}) {
        const Parsed p = parse({"--record", testing::TempDir() + "/" + name});
        EXPECT_EQ(p.commandLine.exitCode, 2) << name;
        EXPECT_NE(p.err.find("a name before its extension"), std::string::npos) << p.err;
        EXPECT_EQ(p.err.find("must end in"), std::string::npos) << p.err;
    }
}

TEST(Options, SmallestAndOddSizesAreAccepted) {
    // 16384 is the longest side accepted; the table of bad values has 16385 just beyond it.
    for (const auto& [text, w, h] :
         {std::tuple{"1x1", 1, 1}, std::tuple{"3x7", 3, 7}, std::tuple{"16384x1", 16384, 1}}) {
        const Parsed p = parse({"--headless", "--size", text});
        ASSERT_TRUE(p.commandLine.options) << text << ": " << p.err;
        EXPECT_EQ(p.commandLine.options->width, w) << text;
        EXPECT_EQ(p.commandLine.options->height, h) << text;
    }
}

TEST(Options, StillAndFarClocksAreAccepted) {
    // A step of 0 is a clock that stands still, and differs from no --time-step at all, which
    // leaves the optional empty.
    const Parsed still = parse({"--time-step", "0"});
    ASSERT_TRUE(still.commandLine.options) << still.err;
    EXPECT_EQ(still.commandLine.options->timeStep, 0.0);
    // 1e20 is the upper end of the range, inclusive, and -1e9 the lower end for the start.
    const Parsed far = parse({"--time-step", "1e20", "--start-time", "-1e9"});
    ASSERT_TRUE(far.commandLine.options) << far.err;
    EXPECT_EQ(far.commandLine.options->startTime, -1e9);
}

TEST(Options, TheTextIsOneToOneUnlessAScaleIsGiven) {
    EXPECT_EQ(parse({}).commandLine.options->textScale, 1u);
    // 8 is the largest scale; 0 and 9 are in the table of refused values.
    const Parsed p = parse({"--text-scale", "8"});
    ASSERT_TRUE(p.commandLine.options) << p.err;
    EXPECT_EQ(p.commandLine.options->textScale, 8u);
}

TEST(Options, ThreadsZeroMeansEveryHardwareThreadAndMoreThanCoresAreKept) {
    const Options all = *parse({"--threads", "0"}).commandLine.options;
    // The standard lets hardware_concurrency() return 0 when the number is unknown, and the
    // program then has to run with one thread.
    const unsigned hardware = std::thread::hardware_concurrency();
    EXPECT_EQ(threadCount(all), hardware != 0 ? hardware : 1u);
    const Options most = *parse({"--threads", "1024"}).commandLine.options;
    EXPECT_EQ(threadCount(most), 1024u);
}

TEST(Options, SimdIsTheWidestUnlessATargetIsForcedAndOnlyOneThisProcessorHas) {
    EXPECT_FALSE(parse({}).commandLine.options->simd);
    // "auto" is the same as not giving the option: the optional stays empty and the choice is left
    // for later.
    EXPECT_FALSE(parse({"--simd", "auto"}).commandLine.options->simd);
    for (SimdTarget target : {SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Avx512}) {
        const std::string name(simdTargetName(target));
        const Parsed p = parse({"--simd", name});
        // Which branch runs depends on the processor the test meets. The test after this one
        // covers the refusals on any machine by passing in its own answer.
        if (simdTargetSupported(target)) {
            ASSERT_TRUE(p.commandLine.options) << name << ": " << p.err;
            EXPECT_EQ(p.commandLine.options->simd, target);
        } else {
            // A target the processor lacks is refused before anything opens.
            EXPECT_EQ(p.commandLine.exitCode, 2) << name;
            EXPECT_NE(p.err.find("--simd"), std::string::npos) << p.err;
            EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << p.err;
        }
    }
}

// On a processor with only the base target, the wider ones are refused and
// the message names what it has.
TEST(Options, ASimdTargetTheProcessorLacksIsRefusedNamingTheWidestItHas) {
    // Stands in for the question of what the processor supports, so both the refusal and the
    // "widest" in its text come from this function and not from the real machine.
    auto baseOnly = [](SimdTarget target) { return target == SimdTarget::Sse2; };
    EXPECT_EQ(simdOptionProblem("sse2", baseOnly), "");
    EXPECT_EQ(simdOptionProblem("auto", baseOnly), "");
    EXPECT_EQ(simdOptionProblem("avx2", baseOnly), "this processor has no avx2 (widest: sse2)");
    EXPECT_EQ(simdOptionProblem("avx512", baseOnly), "this processor has no avx512 (widest: sse2)");
    auto noAvx512 = [](SimdTarget target) { return target != SimdTarget::Avx512; };
    EXPECT_EQ(simdOptionProblem("avx512", noAvx512), "this processor has no avx512 (widest: avx2)");
    EXPECT_EQ(simdOptionProblem("avx2", noAvx512), "");
}

TEST(Options, HelpStatesTheLimits) {
    // As one line of words: the help is wrapped to the terminal.
    std::string help;
    // Turns newlines into spaces and runs of spaces into one, so "half of" at the end of a line
    // and an indented "the machine's" on the next are found as one phrase.
    for (const char c : parse({"--help"}).out) {
        const char letter = c == '\n' ? ' ' : c;
        if (letter == ' ' && !help.empty() && help.back() == ' ') continue;
        help += letter;
    }
    for (const char* limit : {"1 to 16384", "half of the machine's", "1 to 1000000000", "0 to 1024",
                              "0 to 1e20", "-1e9 to 1e9", "readable folder", "working directory",
                              "share/kestonia", "data/", ".mp4", ".webm", "0.001 to 10 s"}) {
        EXPECT_NE(help.find(limit), std::string::npos) << limit;
    }
}

TEST(Options, AFolderThatCannotBeReadIsRefused) {
    // Permission bits do not stop root from reading, so the refusal could not be provoked.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "kestonia-locked";
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0);
    // Parsed while the folder has no permissions at all. The result is kept and the permissions
    // are restored before the checks, so that the folder can be removed whatever they find.
    const Parsed p = parse({"--data", dir.string()});
    ::chmod(dir.c_str(), 0755);
    std::filesystem::remove(dir);
    EXPECT_EQ(p.commandLine.exitCode, 2);
    EXPECT_NE(p.err.find("cannot be read"), std::string::npos) << p.err;
}

// The smallest set of extras: no window, screenshot, recording or views.
constexpr PictureExtras Headless{.headless = true};

// The estimate counts the pixel buffers and the renderer's rows of samples.
TEST(PictureMemory, CountsThePixelBuffersAndTheSampleRows) {
    // One pixel, one thread: three buffers of 4 bytes make 12 bytes, and the renderer's sample
    // rows come on top.
    EXPECT_EQ(pictureMemoryBytes(1, 1, 1, Headless), 3 * 4 + Renderer::sampleMemoryBytes(1, 1, 1));
    // A window adds its frame buffer, a screenshot its RGB copy, and more
    // than one thread the two pictures of a frame shown while the next is drawn.
    EXPECT_EQ(pictureMemoryBytes(640, 480, 4, {.screenshot = true}),
              640u * 480u * (4 * 4 + 3 + 2 * 4) + Renderer::sampleMemoryBytes(640, 480, 4));
    // Each thread keeps the rows of the run it works on.
    EXPECT_GT(pictureMemoryBytes(640, 480, 8, Headless), pictureMemoryBytes(640, 480, 1, Headless));
    // The views' frame traced everywhere and a class for each of 641 x 481
    // points; they show one frame at a time, without the two pictures.
    EXPECT_EQ(pictureMemoryBytes(640, 480, 1, {.headless = true, .views = true}),
              pictureMemoryBytes(640, 480, 1, Headless) + 640 * 480 * 4 + 641 * 481);
    // With four threads the views add 1228800 + 308321 bytes but save the two pictures, 2457600
    // bytes, so the estimate comes out lower than without them.
    EXPECT_EQ(
        pictureMemoryBytes(640, 480, 4, {.headless = true, .views = true}),
        pictureMemoryBytes(640, 480, 4, Headless) + 640 * 480 * 4 + 641 * 481 - 640 * 480 * 2 * 4);
}

TEST(PictureMemory, ARecordingAddsItsQueueAndEncoder) {
    const std::uint64_t plain = pictureMemoryBytes(640, 480, 4, Headless);
    EXPECT_EQ(pictureMemoryBytes(640, 480, 4, {.headless = true, .record = true}),
              plain + videoMemoryBytes(640, 480, VideoContainer::Mp4));
    // A lower bound: each queued frame takes at least 4 bytes a pixel, 1228800 bytes at this size,
    // and the encoder needs something besides.
    EXPECT_GE(videoMemoryBytes(640, 480, VideoContainer::Mp4), 640u * 480u * 4 * videoQueueFrames);
    const std::uint64_t needed = pictureMemoryBytes(4096, 4096, 1, Headless);
    // Twice the plain need is just enough without a recording, as the next test shows, so the
    // refusal comes from the recording's share.
    EXPECT_NE(pictureSizeProblem(4096, 4096, 1, {.headless = true, .record = true}, 2 * needed),
              "");
}

TEST(PictureMemory, APictureMayTakeHalfOfTheMachine) {
    const std::uint64_t needed = pictureMemoryBytes(4096, 4096, 1, Headless);
    // The limit is inclusive: with 2 * needed bytes, half is exactly what the picture takes. One
    // byte less in the next call is refused.
    EXPECT_EQ(pictureSizeProblem(4096, 4096, 1, Headless, 2 * needed), "");
    const std::string refused = pictureSizeProblem(4096, 4096, 1, Headless, 2 * needed - 1);
    EXPECT_NE(refused.find("'4096x4096' would need"), std::string::npos) << refused;
    EXPECT_NE(refused.find("half of this machine's"), std::string::npos) << refused;
    // The window's own frame buffer is what tips it over here.
    EXPECT_NE(pictureSizeProblem(4096, 4096, 1, {}, 2 * needed), "");
    // A machine that cannot tell its memory refuses only by the side limit.
    EXPECT_EQ(pictureSizeProblem(16384, 16384, 1, {.screenshot = true}, 0), "");
    // The side limits hold without a known memory, one step beyond each end.
    EXPECT_NE(pictureSizeProblem(16385, 1, 1, Headless, 0), "");
    EXPECT_NE(pictureSizeProblem(0, 1, 1, Headless, 0), "");
}

// The largest picture needs some 7 GiB for its pixels and samples, far more
// than a 64th of any machine this program meets.
TEST(PictureMemory, TheMachinesMemoryIsKnownAndBoundsTheSize) {
    const std::uint64_t memory = machineMemoryBytes();
    ASSERT_GT(memory, 0u);
    EXPECT_NE(pictureSizeProblem(16384, 16384, 1, {.screenshot = true}, memory / 64), "");
    // An ordinary size must pass on the machine that runs the tests, or the program would refuse
    // to start there.
    EXPECT_EQ(pictureSizeProblem(640, 480, 1, {.screenshot = true}, memory), "");
}

}  // namespace

TEST(Options, TheControlGroupsLowestLimitOnTheWayUpHolds) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(testing::TempDir()) / ("cgroups-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Builds a small copy of the control group tree, creating the folders a file needs, so the
    // limits can be tested without touching the real ones.
    auto write = [](const fs::path& file, const char* text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    };
    // v2: a limit on the parent holds for the child, "max" is none.
    write(root / "cgroup.controllers", "memory\n");
    write(root / "user/memory.max", "4294967296\n");
    write(root / "user/app/memory.max", "max\n");
    // Looked up from the group towards the root: "max" in user/app sets nothing, and user has 4
    // GiB, which is the lowest limit on the way.
    EXPECT_EQ(controlGroupLimitBytes("0::/user/app\n", root), 4294967296u);
    // The root group has no limit file of its own here, and 0 reports that there is no limit.
    EXPECT_EQ(controlGroupLimitBytes("0::/\n", root), 0u);
    // v1, its memory hierarchy among others; the huge figure is no limit.
    write(root / "memory/memory.limit_in_bytes", "9223372036854771712\n");
    write(root / "memory/box/memory.limit_in_bytes", "1073741824\n");
    // A v1 line holds a number, the controllers and the path; the one naming memory counts and the
    // cpu line is passed over. The box's 1 GiB is below the root's figure and wins. The v2 marker
    // file is still in place, so it must not keep the v1 line from being read.
    EXPECT_EQ(controlGroupLimitBytes("4:memory:/box\n1:cpu:/other\n", root), 1073741824u);
    // A group the container cannot see falls back to the hierarchy's root.
    EXPECT_EQ(controlGroupLimitBytes("4:memory:/hidden/x\n", root), 0u);
    fs::remove_all(root);
    // The last argument says that the memory figure came from a control group, and the refusal
    // must name that as the cause.
    EXPECT_EQ(pictureSizeProblem(4096, 4096, 1, {.headless = true}, 1 << 20, true)
                      .find("control group") != std::string::npos,
              true);
}

TEST(Options, EveryValueFollowsTheSameRules) {
    const std::string dir = testing::TempDir();
    // The text that must appear in the error for each row. Among the numbers, 1e-320 is smaller
    // than any normal double and still accepted, since it is close to 0 and within the range,
    // while 1e400 is beyond what a double can hold. In the last rows an output path is judged by
    // what it names, before anything is written.
    const struct {
        std::vector<std::string> args;
        const char* says;  // empty: accepted
    } cases[] = {
        // The last of a repeated option is taken, and only it is checked.
        {{"--frames", "0", "--frames", "3"}, ""},
        {{"--frames", "3", "--frames", "0"}, "--frames"},
        {{"--size", "abc", "--size", "64x48"}, ""},
        // One decimal form for every number; spaces around it are refused alike.
        {{"--time-step", "0x10"}, "not a decimal number"},
        {{"--threads", "0x10"}, "--threads"},
        {{"--time-step", " 5"}, "not a decimal number"},
        {{"--time-step", "5 "}, "not a decimal number"},
        {{"--frames", " 5"}, "--frames"},
        {{"--frames", "5 "}, "--frames"},
        {{"--time-step", "1e-320"}, ""},
        {{"--time-step", "+.5e+1"}, ""},
        {{"--time-step", "1e400"}, "too large"},
        {{"--time-step", "."}, "not a decimal number"},
        {{"--time-step", "nan"}, "not a decimal number"},
        // An empty value is an error of its own and takes no other argument.
        {{"--size=", "--frames", "3"}, "--size: the value is empty"},
        {{"--size", ""}, "--size: the value is empty"},
        {{"--frames="}, "--frames: the value is empty"},
        // The clock's start in a range a person can mean.
        {{"--time-step", "1", "--start-time", "1e9"}, ""},
        {{"--time-step", "1", "--start-time", "1.5e9"}, "-1e9 to 1e9"},
        // Nothing under /proc or /sys, and no device or folder as an output.
        {{"--record", "/proc/x.mp4"}, "under /proc or /sys"},
        {{"--screenshot", "/sys/x.png"}, "under /proc or /sys"},
        {{"--screenshot", "/dev/full"}, "is a device"},
        {{"--screenshot", dir}, "is a folder"},
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        std::string shown;
        // The quotes make leading and trailing spaces visible in a failure message, which is the
        // whole point of some rows.
        for (const std::string& arg : c.args) shown += "'" + arg + "' ";
        if (c.says[0] == '\0') {
            EXPECT_TRUE(p.commandLine.options) << shown << p.err;
        } else {
            EXPECT_EQ(p.commandLine.exitCode, 2) << shown;
            EXPECT_NE(p.err.find(c.says), std::string::npos) << shown << p.err;
            EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << shown << p.err;
        }
    }
    // Acceptance alone would not show which of the two values was kept; it has to be the last one.
    EXPECT_EQ(parse({"--frames", "0", "--frames", "3"}).commandLine.options->frames, 3);
}

TEST(Options, AHugeValueIsEchoedShortened) {
    // Sixty thousand digits and a control character at the end. The message must stay below 400
    // characters however long the value is, and the raw character must not reach the terminal.
    std::string huge(60000, '9');
    huge.push_back('\x01');
    for (const char* option : {"--size", "--frames", "--time-step", "--view", "--bogus"}) {
        const Parsed p = parse({option, huge});
        EXPECT_EQ(p.commandLine.exitCode, 2) << option;
        EXPECT_LT(p.err.size(), 400u) << option << ": " << p.err.size();
        EXPECT_EQ(p.err.find('\x01'), std::string::npos) << option;
    }
}

TEST(Options, TwoOutputsThroughALinkToAFileNotYetMadeAreRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("same-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The target is relative, so it is resolved from the link's own folder and means dir/clip.mp4.
    // That file does not exist yet, so the two names cannot be matched by looking at an existing
    // file: the link itself has to be followed to the name it points to.
    fs::create_symlink("clip.mp4", dir / "shot.png");
    const Parsed p = parse(
        {"--record", (dir / "clip.mp4").string(), "--screenshot", (dir / "shot.png").string()});
    EXPECT_EQ(p.commandLine.exitCode, 2);
    EXPECT_NE(p.err.find("the same file"), std::string::npos) << p.err;
    fs::remove_all(dir);
}
