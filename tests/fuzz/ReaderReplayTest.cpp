#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/BumpMapExercise.h"
#include "fuzz/FontExercise.h"
#include "fuzz/FuzzEntry.h"
#include "fuzz/InputFile.h"
#include "fuzz/LogoExercise.h"
#include "fuzz/TextureExercise.h"

namespace {

namespace fs = std::filesystem;

struct Reader {
    const char* folder;  // under fuzz/corpus and fuzz/findings
    Exercise exercise;
};

// Shown by its folder, so that the tests' names do not change from build to build.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.folder; }

const Reader readers[] = {
    {"font", exerciseFont},
    {"logo", exerciseLogo},
    {"texture", exerciseTexture},
    {"bumpmap", exerciseBumpMap},
};

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ReaderReplay : public testing::TestWithParam<Reader> {};

TEST_P(ReaderReplay, EverySeedPassesItsExercise) {
    const fs::path folder = fs::path(KESTONIA_FUZZ_DIR) / "corpus" / GetParam().folder;
    const std::vector<fs::path> seeds = filesIn(folder);
    // The corpus always holds the real images and their variants.
    ASSERT_GE(seeds.size(), 20u) << folder;
    for (const fs::path& seed : seeds) {
        EXPECT_EQ(GetParam().exercise(seed.string()), "") << seed;
    }
}

TEST_P(ReaderReplay, EveryFindingPassesItsExercise) {
    const fs::path folder = fs::path(KESTONIA_FUZZ_DIR) / "findings" / GetParam().folder;
    for (const fs::path& finding : filesIn(folder)) {
        EXPECT_EQ(GetParam().exercise(finding.string()), "") << finding;
    }
}

// The fuzzers hand their input over through an in-memory file; it must read
// back exactly, also after a longer input was replaced by a shorter one.
TEST(FuzzInputFile, HoldsExactlyTheLastInput) {
    InputFile file;
    const std::vector<std::uint8_t> longer(1000, 0x5a);
    const std::vector<std::uint8_t> shorter = {1, 2, 3};
    file.write(longer.data(), longer.size());
    file.write(shorter.data(), shorter.size());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> read((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    EXPECT_EQ(read, shorter);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderReplay, testing::ValuesIn(readers),
                         [](const testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param.folder);
                         });

}  // namespace
