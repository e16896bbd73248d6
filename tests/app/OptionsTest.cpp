#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

struct Parsed {
    CommandLine commandLine;
    std::string out;
    std::string err;
};

Parsed parse(std::vector<std::string> args) {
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
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.frames);
    EXPECT_FALSE(o.timeStep);
    EXPECT_FALSE(o.screenshot);
    EXPECT_EQ(o.dataDir, ".");
    EXPECT_FALSE(frameLimit(o));
    EXPECT_TRUE(p.err.empty());
}

TEST(Options, ReadsEveryValue) {
    const std::string dir = testing::TempDir();
    const Parsed p = parse({"--size", "1281x721", "--frames", "300", "--time-step", "0.02",
                            "--start-time", "-4.5", "--screenshot", dir + "/shot.png", "--data",
                            dir, "--fullscreen"});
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
    EXPECT_EQ(frameLimit(o), 300);
}

TEST(Options, HeadlessRunsAHundredFramesUnlessToldOtherwise) {
    EXPECT_EQ(frameLimit(*parse({"--headless"}).commandLine.options), 100);
    EXPECT_EQ(frameLimit(*parse({"--headless", "--frames", "7"}).commandLine.options), 7);
}

TEST(Options, HelpAndVersionEndWithZero) {
    const Parsed help = parse({"--help"});
    EXPECT_FALSE(help.commandLine.options);
    EXPECT_EQ(help.commandLine.exitCode, 0);
    EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
    const Parsed version = parse({"--version"});
    EXPECT_FALSE(version.commandLine.options);
    EXPECT_EQ(version.commandLine.exitCode, 0);
    EXPECT_EQ(version.out.rfind("kestonia ", 0), 0u) << version.out;
}

TEST(Options, BadValuesGiveOneLineNamingTheOptionAndExitCodeTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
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
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        const std::string what = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_FALSE(p.commandLine.options) << what;
        EXPECT_EQ(p.commandLine.exitCode, 2) << what;
        EXPECT_NE(p.err.find(c.named), std::string::npos) << what << ": " << p.err;
        EXPECT_NE(p.err.find("--help"), std::string::npos) << what << ": " << p.err;
        ASSERT_FALSE(p.err.empty()) << what;
        EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << what << ": " << p.err;
        EXPECT_TRUE(p.out.empty()) << what;
    }
}

}  // namespace
