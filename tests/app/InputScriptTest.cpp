/*
 * Checks the reader of input scripts, which turns lines such as "3 press space" into events
 * stamped with a frame number and sorted by it. parsed() runs the parser on a string and
 * describe() writes each event back as a short line, so the expected lists read like scripts
 * themselves. The fixture's tests go through real files and check that pipes, folders, system
 * files and oversized files are turned down with an error. Failures come back as an empty optional
 * with the reason in the error string.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/InputScript.h"

namespace {

// Gives one event as text, for instance "4 drag -15 7". A motion without the button is marked,
// since a script's drag has to carry it. An event type not in the switch yields just the frame
// number.
std::string describe(const ptc::ScriptedEvent& e) {
    std::string text = std::to_string(e.frame) + " ";
    switch (e.event.type) {
    case ptc::EventType::KeyDown: return text + "down " + std::string(e.event.key.view());
    case ptc::EventType::KeyUp: return text + "up " + std::string(e.event.key.view());
    case ptc::EventType::MouseMotion:
        return text + "drag " + std::to_string(e.event.dx) + " " + std::to_string(e.event.dy) +
               (e.event.leftButton ? "" : " (no button)");
    case ptc::EventType::Close: return text + "close";
    }
    return text;
}

std::vector<std::string> parsed(const std::string& text) {
    std::string error;
    const auto events = parseInputScript(text, error);
    // Reports the failure here, because the empty list returned for a bad script would otherwise
    // look like a valid empty one.
    EXPECT_TRUE(events) << error;
    std::vector<std::string> result;
    if (events) {
        for (const auto& e : *events) result.push_back(describe(e));
    }
    return result;
}

// A press becomes a key-down in its own frame and a key-up in the next: "3 press space" gives 3
// down and 4 up. The line for frame 12 comes second in the text but last in the result. Tabs, runs
// of spaces, the comment and the carriage return all fall away, and +7 is read as 7.
TEST(InputScript, EveryKindOfLineCommentsAndBlankLines) {
    EXPECT_EQ(parsed("# a flight\n"
                     "0 down w\n"
                     "\n"
                     "   12\tup   w   # trailing comment\r\n"
                     "3 press space\n"
                     "4 drag -15 +7\n"
                     "5 press [\n"),
              (std::vector<std::string>{"0 down w", "3 down space", "4 up space", "4 drag -15 7",
                                        "5 down [", "6 up [", "12 up w"}));
}

TEST(InputScript, AnEditorsByteOrderMarkIsSkipped) {
    // The literal is split after the mark because a hex escape takes every hex digit that follows;
    // written in one piece, the 0 would become part of \xBF.
    EXPECT_EQ(parsed("\xEF\xBB\xBF"
                     "0 press q\n"),
              (std::vector<std::string>{"0 down q", "1 up q"}));
    // Anywhere else it is what it is: not a number.
    std::string error;
    EXPECT_FALSE(
        parseInputScript("0 press q\n\xEF\xBB\xBF"
                         "1 press q\n",
                         error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(InputScript, LinesOfOneFrameKeepTheirOrder) {
    // Sorting by frame has to be stable: "down b" stays before "up b" in frame 1, or the key would
    // be released before it was pressed.
    EXPECT_EQ(parsed("2 down a\n1 down b\n2 up a\n1 up b\n"),
              (std::vector<std::string>{"1 down b", "1 up b", "2 down a", "2 up a"}));
}

TEST(InputScript, AnEmptyScriptIsValid) {
    EXPECT_TRUE(parsed("").empty());
    EXPECT_TRUE(parsed("# nothing\n\n").empty());
}

TEST(InputScript, BadLinesNameTheirLineAndTheFault) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 jump w", "line 1: expected down, up, press or drag, got 'jump'"},
        {"0 down w\n\nx down w", "line 3: expected a frame number"},
        {"-1 down w", "line 1: expected a frame number"},
        {"+1 down w", "line 1: expected a frame number"},
        {"1.5 down w", "line 1: expected a frame number"},
        {"1000000001 down w", "line 1: expected a frame number from 0 to 1000000000"},
        {"99999999999999999999999 down w", "line 1: expected a frame number"},
        {"7", "line 1: expected down, up, press or drag after the frame"},
        {"0 down", "line 1: expected one key name after 'down'"},
        {"0 press w s", "line 1: expected one key name after 'press'"},
        {"0 down W", "line 1: unknown key 'W'"},
        {"0 up spcae", "line 1: unknown key 'spcae'"},
        {"0 drag 1", "line 1: expected two whole numbers of pixels after 'drag'"},
        {"0 drag 1 2 3", "line 1: expected two whole numbers of pixels after 'drag'"},
        {"0 drag 1 x", "line 1: expected two whole numbers of pixels after 'drag'"},
        {"0 drag 1000001 0", "line 1: a drag can move at most 1000000 pixels each way"},
        {"0 down \x01\x02",
         "line 1: unknown key '?"
         "?'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseInputScript(c.text, error)) << c.text;
        // Compared as a prefix, so a row may give just the start of a longer message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(InputScript, KnownKeyNames) {
    for (const char* name : {"w", "a", "0", "space", "escape", "left", "right", "up", "down",
                             "shift", "[", "]", ".", "q", "h"}) {
        EXPECT_TRUE(isScriptKeyName(name)) << name;
    }
    // Names are case-sensitive and matched whole: "shift" is a key and "left shift" is not, nor is
    // a single letter outside ASCII.
    for (const char* name : {"", "W", "Space", "left shift", "ww", "\xc3\xa9"}) {
        EXPECT_FALSE(isScriptKeyName(name)) << name;
    }
}

// Gives each test a folder of its own, named by the process id so that test processes running side
// by side do not share it, and removes it with its contents afterwards.
class InputScriptFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kestonia-input-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(InputScriptFile, ReadsAFileAndRefusesWhatIsNotOne) {
    const auto script = folder / "flight.txt";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before it is read.
    std::ofstream(script) << "0 down w\n5 up w\n";
    std::string error;
    const auto events = readInputScript(script, error);
    ASSERT_TRUE(events) << error;
    EXPECT_EQ(events->size(), 2u);

    EXPECT_FALSE(readInputScript(folder / "missing.txt", error));
    EXPECT_EQ(error, "does not exist");
    EXPECT_FALSE(readInputScript(folder, error));
    EXPECT_EQ(error, "is a folder");
    // A pipe would block the program before it starts.
    const auto pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(readInputScript(pipe, error));
    EXPECT_EQ(error, "is not a regular file");

    const auto empty = folder / "empty.txt";
    std::ofstream(empty).flush();
    const auto none = readInputScript(empty, error);
    // An empty file is a valid script without events: the optional holds a value, and that value
    // is an empty list.
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->empty());
}

TEST_F(InputScriptFile, FilesOfTheSystemsStateAreRefusedUnread) {
    // /proc/kmsg waits for the kernel's next message; these never end or change as read.
    std::string error;
    for (const char* name :
         {"/proc/kmsg", "/proc/self/status", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        // Not every kernel or container offers all of these files, so a missing one is passed
        // over.
        if (!std::filesystem::exists(name)) continue;
        EXPECT_FALSE(readInputScript(name, error)) << name;
        // Either refusal will do, because an ordinary user often may not open a file such as
        // /proc/kmsg at all.
        EXPECT_TRUE(error.find("/proc or /sys") != std::string::npos ||
                    error.find("cannot be read") != std::string::npos)
            << name << ": " << error;
    }
}

TEST_F(InputScriptFile, AFileLargerThanTheLimitIsRefusedUnread) {
    const auto big = folder / "big.txt";
    std::ofstream(big).flush();
    // Sets the length to one byte over the limit without writing any data, so the refusal can rest
    // on the reported size alone.
    std::filesystem::resize_file(big, maxScriptBytes + 1);
    std::string error;
    EXPECT_FALSE(readInputScript(big, error));
    EXPECT_EQ(error, "is larger than 16 MiB");
}

}  // namespace
