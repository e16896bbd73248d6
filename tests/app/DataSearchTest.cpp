#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataSearch.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder of its own for each test.
fs::path folder(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("data-search-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

}  // namespace

TEST(DataSearch, TheFirstFolderHoldingTheImageWins) {
    const fs::path root = folder("order");
    const fs::path first = root / "first";
    const fs::path second = root / "second";
    touch(second / "texwood.tga");
    touch(first / "Kestonia.tga");
    touch(second / "Kestonia.tga");
    // A folder where an image should be is found too, so that it gets its
    // note instead of being passed over for a copy elsewhere.
    fs::create_directories(first / "texgreen.tga");
    touch(second / "texgreen.tga");
    const DataSearch search({first, second});
    EXPECT_EQ(search.imagePath("texwood.tga"), (second / "texwood.tga").string());
    EXPECT_EQ(search.imagePath("Kestonia.tga"), (first / "Kestonia.tga").string());
    EXPECT_EQ(search.imagePath("texgreen.tga"), (first / "texgreen.tga").string());
    // Found nowhere: the first folder's, whose loader then notes it missing.
    EXPECT_EQ(search.imagePath("bumwater.tga"), (first / "bumwater.tga").string());
}

TEST(DataSearch, TheWorkingDirectoryComesFirstAndIsNamedPlainly) {
    const fs::path data = folder("program");
    touch(data / "texwood.tga");
    const DataSearch search = DataSearch::fromWorkingDirectory(data);
    ASSERT_EQ(search.folders().size(), 2u);
    EXPECT_EQ(search.folders()[0], ".");
    EXPECT_EQ(search.imagePath("texwood.tga"), (data / "texwood.tga").string());
    EXPECT_EQ(search.imagePath("no-such-image.tga"), "no-such-image.tga");
    EXPECT_EQ(DataSearch::fromWorkingDirectory(std::nullopt).folders().size(), 1u);
    // --data: that folder alone, with no working directory before it.
    const DataSearch given = DataSearch::forRun(data);
    ASSERT_EQ(given.folders().size(), 1u);
    EXPECT_EQ(given.folders()[0], data);
}

TEST(DataSearch, TheProgramsOwnFolderInstalledOrInItsBuildTree) {
    const fs::path root = folder("layouts");
    // Installed: P/bin/kestonia reads P/share/kestonia.
    fs::create_directories(root / "usr/share/kestonia");
    EXPECT_EQ(programDataFolder(root / "usr/bin/kestonia"), root / "usr/share/kestonia");
    // A build tree: build/kestonia reads build/data.
    fs::create_directories(root / "build/data");
    EXPECT_EQ(programDataFolder(root / "build/kestonia"), root / "build/data");
    // Both beside one program: the installed layout.
    fs::create_directories(root / "usr/bin/data");
    EXPECT_EQ(programDataFolder(root / "usr/bin/kestonia"), root / "usr/share/kestonia");
    // Neither, or a file where the folder should be.
    EXPECT_FALSE(programDataFolder(root / "opt/bin/kestonia"));
    touch(root / "lone/data");
    EXPECT_FALSE(programDataFolder(root / "lone/kestonia"));
}

TEST(DataSearch, TheRunningProgramIsThisTest) {
    const std::optional<fs::path> self = runningExecutable();
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->is_absolute());
    EXPECT_EQ(self->filename(), "app_tests");
}
