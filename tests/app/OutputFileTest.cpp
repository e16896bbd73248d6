/*
 * Checks output files that are written under a temporary name and take the target's name only on
 * commit. create opens the temporary, write fills it, commit puts it in place, and an object
 * destroyed before commit takes its temporary with it. The tests use real files in a folder of
 * their own, which the fixture clears before and removes after each test, so leftovers show up in
 * its listing. Failures come back as a return value, with the reason in an error string.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/OutputFile.h"

namespace fs = std::filesystem;

namespace {

class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs at the same time apart, the test name keeps tests of one run
        // apart.
        folder = fs::path(testing::TempDir()) /
                 ("output-file-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        // A killed run with the same process id may have left this folder, and create_directories
        // would accept it with its old files.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string contents(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        // A file that can't be opened reads as empty, since the iterator is at its end at once.
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // Every name in the folder, in order.
    std::string listing() const {
        std::string names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names += entry.path().filename().string() + ' ';
        }
        return names;
    }

    fs::path folder;
};

}  // namespace

TEST_F(OutputFileTest, TheOldFileStaysUntilTheNewOneIsComplete) {
    // The unnamed stream closes at the end of the statement, so "old" is on disk before the mode
    // is set.
    std::ofstream(folder / "out.txt") << "old";
    ::chmod((folder / "out.txt").c_str(), 0640);
    std::string error;
    std::optional<OutputFile> file = OutputFile::create(folder / "out.txt", error);
    ASSERT_TRUE(file) << error;
    // For process 1234 this is ".out.txt.1234-0.part".
    EXPECT_EQ(file->temporaryPath().filename().string(),
              ".out.txt." + std::to_string(::getpid()) + "-0.part");
    ASSERT_TRUE(file->write("new", error)) << error;
    EXPECT_EQ(contents(folder / "out.txt"), "old");
    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(contents(folder / "out.txt"), "new");
    EXPECT_EQ(listing(), "out.txt ");
    struct stat status {};
    ASSERT_EQ(::stat((folder / "out.txt").c_str(), &status), 0);
    // The mask drops the file type bits. With the common umask 022 a new file would get 0644, so
    // 0640 has to come from the old one.
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "a replaced file keeps its permissions";
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesNothing) {
    std::ofstream(folder / "out.txt") << "old";
    {
        // The inner scope destroys the object without a commit, before the folder is examined.
        std::string error;
        std::optional<OutputFile> file = OutputFile::create(folder / "out.txt", error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->write("half", error));
    }
    EXPECT_EQ(contents(folder / "out.txt"), "old");
    EXPECT_EQ(listing(), "out.txt ");
}

TEST_F(OutputFileTest, ALinkKeepsLeadingToTheNewFile) {
    fs::create_directory(folder / "real");
    // The link's text is relative to the folder holding the link, not to the working directory,
    // and shot.png doesn't exist yet.
    fs::create_symlink("real/shot.png", folder / "latest.png");
    std::string error;
    ASSERT_TRUE(writeOutputFile(folder / "latest.png", "png", error)) << error;
    // Renaming onto the link itself would have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(folder / "latest.png"));
    EXPECT_EQ(contents(folder / "real" / "shot.png"), "png");
}

TEST_F(OutputFileTest, TargetsThatAreNoRegularFileAreRefused) {
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "dir");
    // A link to itself, so following it never ends.
    fs::create_symlink("loop", folder / "loop");
    const struct {
        fs::path name;
        const char* says;
    } cases[] = {
        {folder / "fifo", "is a FIFO"},
        {folder / "dir", "is a folder"},
        {folder / "dir/", "is a folder"},
        {"/dev/null", "is a device"},
        {folder / "loop", "too many links"},
        {folder / "missing" / "x.png", "does not exist"},
        {"/proc/x.png", "under /proc or /sys"},
        {"/sys/x.png", "under /proc or /sys"},
        {"", "empty"},
    };
    for (const auto& c : cases) {
        // targetProblem and create have to agree on each case. Only a part of the message is
        // compared.
        const std::string problem = OutputFile::targetProblem(c.name);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.name << ": " << problem;
        std::string error;
        EXPECT_FALSE(OutputFile::create(c.name, error)) << c.name;
    }
    EXPECT_EQ(OutputFile::targetProblem(folder / "new.png"), "");
}

TEST_F(OutputFileTest, SameFileThroughLinksWhetherOrNotItExists) {
    // clip.mp4 doesn't exist, so there is no inode to compare and the link has to be followed by
    // name.
    fs::create_symlink("clip.mp4", folder / "shot.png");
    EXPECT_TRUE(sameOutputFile(folder / "clip.mp4", folder / "shot.png"));
    EXPECT_TRUE(sameOutputFile(folder / "x", folder / "sub/../x"));
    std::ofstream(folder / "a") << "a";
    // Hard links share an inode but no path, so comparing resolved names alone would miss them.
    fs::create_hard_link(folder / "a", folder / "b");
    EXPECT_TRUE(sameOutputFile(folder / "a", folder / "b"));
    EXPECT_FALSE(sameOutputFile(folder / "a", folder / "c"));
}

TEST_F(OutputFileTest, TemporariesOfDeadRunsAreRemovedOthersKept) {
    // A process that has surely ended: a child, reaped.
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream buffers copied from the parent.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Until it is reaped, an ended child still holds its process id and would pass for a running
    // one.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string dead = ".out.txt." + std::to_string(child) + "-0.part";
    const std::string alive = ".out.txt.1-0.part";  // init lives as long as the machine
    // Also from the dead process, but for another target, so writing out.txt must leave it alone.
    const std::string other = ".other.txt." + std::to_string(child) + "-0.part";
    for (const std::string& name : {dead, alive, other}) std::ofstream(folder / name) << "x";
    std::string error;
    ASSERT_TRUE(writeOutputFile(folder / "out.txt", "done", error)) << error;
    EXPECT_FALSE(fs::exists(folder / dead));
    EXPECT_TRUE(fs::exists(folder / alive));
    EXPECT_TRUE(fs::exists(folder / other));
}

TEST_F(OutputFileTest, ACommitThatMustNotReplaceKeepsTheFileThere) {
    std::ofstream(folder / "taken.png") << "theirs";
    std::string error;
    std::optional<OutputFile> file = OutputFile::create(folder / "taken.png", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("ours", error));
    // A refused commit keeps the temporary and its data, so the object can be given another name
    // and committed again without a new write.
    EXPECT_FALSE(file->commit(error, false));
    EXPECT_EQ(contents(folder / "taken.png"), "theirs");
    // A bare name, which lands in the folder of the first target.
    file->retarget("free.png");
    ASSERT_TRUE(file->commit(error, false)) << error;
    EXPECT_EQ(contents(folder / "free.png"), "ours");
}
