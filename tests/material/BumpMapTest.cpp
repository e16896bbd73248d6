/*
 * Checks how a bump map turns a grey image into a table of slopes, and how a textured material
 * combines such a map with a colour image. Small images are written to disk, loaded through the
 * constructors and compared with values worked out again from the same grey levels. The table has
 * one more column and row than the image, repeating the opposite edges. Failed loads are made on
 * purpose, with stderr captured so that the note can be checked. The fixture tests then show that
 * the map and the colours load independently of each other.
 */
#include "material/BumpMap.h"

#include <array>

#include <gtest/gtest.h>

#include "material/BumpedTexture.h"
#include "material/Texture.h"
#include "tests/TgaTestFile.h"

namespace {

const Color4 water{0.8f, 0.9f, 1.0f, 0.25f};

// Grey levels of a 3 x 2 image, row 0 at the top.
constexpr std::array<std::array<std::uint8_t, 3>, 2> greys = {{{10, 50, 200}, {0, 255, 90}}};

// The image file stores its bottom row first, so file row 0 takes greys[1]. Giving the three
// channels the same byte makes their mean that very byte, so the heights can be compared with the
// table directly.
TgaTestFile greyImage() {
    return TgaTestFile::image(3, 2, [](std::uint32_t x, std::uint32_t fileRow) {
        const std::uint8_t g = greys[1 - fileRow][x];
        return std::array<std::uint8_t, 3>{g, g, g};
    });
}

BumpMap makeBumpMap(const std::string& path) {
    return BumpMap(path.c_str(), water, 0.0f, 0.0f, 0.3f, 100.0f, 0.0f, 0.0f, 1.0f);
}

TEST(BumpMap, GreyLevelIsTheTruncatedMeanOfTheBytes) {
    // The bytes add up to 61, and 61 / 3 is 20.33, which is cut to 20. The bytes differ so that
    // reading a single channel could pass only by chance of the middle one.
    const TgaTestFile file = TgaTestFile::image(1, 1, [](std::uint32_t, std::uint32_t) {
        return std::array<std::uint8_t, 3>{10, 20, 31};
    });
    const BumpMap bump = makeBumpMap(file.write("grey.tga"));
    EXPECT_EQ(bump.getHeightAt(0, 0), 20);
}

TEST(BumpMap, LoadSizesTablesAndKeepsRowOrder) {
    const BumpMap bump = makeBumpMap(greyImage().write("bump.tga"));
    EXPECT_EQ(bump.getWidth(), 3u);
    EXPECT_EQ(bump.getHeight(), 2u);
    // The pitch is the width plus the repeated column, 3 + 1 = 4, and the table holds 4 * (2 + 1)
    // = 12 entries. Code that indexes entries must step rows by the pitch, not by the width.
    EXPECT_EQ(bump.getPitch(), 4u);
    EXPECT_EQ(bump.getEntryCount(), 12u);
    EXPECT_EQ(bump.getScaleU(), 3.0f);
    EXPECT_EQ(bump.getScaleV(), 2.0f);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(bump.getHeightAt(x, y), greys[y][x]) << x << "," << y;
        }
    }
    // The explicit colour, all four components, and no perturbation anywhere.
    EXPECT_EQ(bump.getColor(0.4f, 0.2f).a, 0.25f);
    EXPECT_EQ(bump.getColor(0.4f, 0.2f).g, 0.9f);
    // The answer by coordinates stays zero although the table itself holds slopes, such as 0.3 in
    // entry 0. Negative and very large coordinates are included.
    for (float u : {0.0f, 0.5f, -3.0f, 1000.0f}) {
        EXPECT_EQ(bump.getPerturbation(u, u).x, 0.0f);
        EXPECT_EQ(bump.getPerturbation(u, u).y, 0.0f);
    }
}

TEST(BumpMap, PerturbationsAreWrapAroundDifferences) {
    const BumpMap bump = makeBumpMap(greyImage().write("bump.tga"));
    // Adding the size before the remainder keeps the index from going negative: x = -1 becomes 2
    // and x = 3 becomes 0.
    auto h = [](int x, int y) { return static_cast<int>(greys[(y + 2) % 2][(x + 3) % 3]); };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const Vector2 entry = bump.getEntry(y * 4 + x);
            // Left minus right, scaled by 0.002. The comparison is exact, so the integer
            // difference must be taken before the one float multiplication, as here.
            EXPECT_EQ(entry.x, static_cast<float>(h(x - 1, y) - h(x + 1, y)) * 0.002f)
                << x << "," << y;
            // With only two rows, the row above and the row below are the same one, so the
            // expected value is 0 throughout this image.
            EXPECT_EQ(entry.y, static_cast<float>(h(x, y - 1) - h(x, y + 1)) * 0.002f)
                << x << "," << y;
        }
    }
    // Column 0 of row 0: left neighbour is column 2 (200), right is 50.
    EXPECT_FLOAT_EQ(bump.getEntry(0).x, 0.3f);
    // The extra column, the extra row and the corner repeat the opposite edges.
    EXPECT_EQ(bump.getEntry(3).x, bump.getEntry(0).x);
    // Entry 7 is the extra column of row 1 and repeats entry 4, the start of that row. Entries 8
    // to 11 form the extra row, so 10 repeats entry 2, and the corner 11 repeats entry 0.
    EXPECT_EQ(bump.getEntry(7).y, bump.getEntry(4).y);
    EXPECT_EQ(bump.getEntry(8 + 2).x, bump.getEntry(2).x);
    EXPECT_EQ(bump.getEntry(11).x, bump.getEntry(0).x);
    EXPECT_EQ(bump.getEntry(11).y, bump.getEntry(0).y);
}

TEST(BumpMap, FailedLoadsLeaveTheDocumentedState) {
    // Each file breaks one thing: an image type of 10, pixel data cut to 5 of its 18 bytes, or a
    // header claiming 60000 by 60000 pixels over data for six.
    TgaTestFile rle = greyImage();
    rle.imageType = 10;
    TgaTestFile truncated = greyImage();
    truncated.pixelData.resize(5);
    TgaTestFile absurd = greyImage();
    absurd.width = 60000;
    absurd.height = 60000;
    for (const std::string& path : {TgaTestFile::folder() + "/missing.tga", rle.write("rle.tga"),
                                    truncated.write("short.tga"), absurd.write("absurd.tga")}) {
        testing::internal::CaptureStderr();
        const BumpMap bump = makeBumpMap(path);
        const std::string note = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bump.getWidth(), 0u) << path;
        EXPECT_EQ(bump.getEntryCount(), 0u) << path;
        EXPECT_EQ(bump.getScaleU(), 1.0f) << path;
        // Finding the prefix at position 0 means that the note starts with it and nothing was
        // printed earlier.
        EXPECT_EQ(note.find("kestonia: " + path + ": "), 0u) << note;
    }

    // Another depth is only noticed after the tables are sized.
    TgaTestFile deep = greyImage();
    deep.pixelDepth = 32;
    // Four bytes for each of the six pixels match the changed depth, so the data is not too short
    // and the depth alone causes the refusal.
    deep.pixelData.resize(3 * 2 * 4, 0x80);
    testing::internal::CaptureStderr();
    const BumpMap bump = makeBumpMap(deep.write("deep.tga"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("(type 2, 32 bits)"), std::string::npos);
    EXPECT_EQ(bump.getWidth(), 3u);
    EXPECT_EQ(bump.getEntryCount(), 12u);
    EXPECT_EQ(bump.getScaleV(), 2.0f);
    // The sizes and scales stay set after this failure, so a non-zero width does not prove that
    // heights were loaded. The entries must read as zero then.
    for (std::int32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(bump.getEntry(i).x, 0.0f);
        EXPECT_EQ(bump.getEntry(i).y, 0.0f);
    }
}

class BumpedTextureTest : public testing::Test {
protected:
    void SetUp() override {
        // The images differ in width, 4 against 3, so that mixing up the two sizes would show.
        // Blue follows the column and green the file row, while red stays at 7.
        texturePath =
            TgaTestFile::image(4, 2, [](std::uint32_t x, std::uint32_t fileRow) {
                return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(40 * x),
                                                   static_cast<std::uint8_t>(100 * fileRow), 7};
            }).write("colour.tga");
        bumpPath = greyImage().write("height.tga");
    }
    std::string texturePath;
    std::string bumpPath;
};

TEST_F(BumpedTextureTest, ColoursLikeTheTextureAndKeepsBothSizes) {
    BumpedTexture bricks(bumpPath.c_str(), texturePath.c_str(), 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                         0.0f);
    Texture plain(Vector2{}, texturePath.c_str(), 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // Both bases have members of these names, so calls must say which one they mean. Only the
    // texture's scale changes here; the map keeps the 3 it took from its own image.
    bricks.Texture::setScale(1.0f, 1.0f);
    plain.setScale(1.0f, 1.0f);

    EXPECT_EQ(bricks.Texture::getWidth(), 4u);
    EXPECT_EQ(bricks.BumpMap::getWidth(), 3u);
    EXPECT_EQ(bricks.Texture::getScaleU(), 1.0f);
    EXPECT_EQ(bricks.BumpMap::getScaleU(), 3.0f);

    // Reads through the base class, as code that knows only Material would, and expects the
    // texture's colours rather than the map's.
    const Material& asMaterial = bricks;
    EXPECT_EQ(asMaterial.getColor().r, plain.getColor().r);
    EXPECT_EQ(asMaterial.getColor().g, plain.getColor().g);
    EXPECT_EQ(asMaterial.getColor().b, plain.getColor().b);
    for (float u : {0.5f, 1.5f, 2.5f, 3.5f, -0.5f, 130.7f}) {
        for (float v : {0.5f, 1.5f, -7.0f}) {
            const Color4 a = asMaterial.getColor(u, v);
            const Color4 b = plain.getColor(u, v);
            EXPECT_EQ(a.r, b.r) << u << "," << v;
            EXPECT_EQ(a.g, b.g) << u << "," << v;
            EXPECT_EQ(a.b, b.b) << u << "," << v;
        }
        EXPECT_EQ(asMaterial.getPerturbation(u, u).x, 0.0f);
    }
    EXPECT_EQ(asMaterial.getAmbient(), 1.0f);
}

TEST_F(BumpedTextureTest, MissingHeightImageChangesNoColour) {
    // The capture ends before the second object is made, so the note examined belongs to the
    // missing height image alone.
    testing::internal::CaptureStderr();
    BumpedTexture withoutBumps("no-such-height.tga", texturePath.c_str(), 1, 1, 0, 0, 0, 0, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no-such-height.tga"), std::string::npos);
    BumpedTexture withBumps(bumpPath.c_str(), texturePath.c_str(), 1, 1, 0, 0, 0, 0, 0);
    for (float u : {0.1f, 0.6f, 0.9f}) {
        EXPECT_EQ(withoutBumps.getColor(u, u).r, withBumps.getColor(u, u).r);
        EXPECT_EQ(withoutBumps.getColor(u, u).g, withBumps.getColor(u, u).g);
    }
    EXPECT_EQ(withoutBumps.getColor().b, withBumps.getColor().b);
}

TEST_F(BumpedTextureTest, MissingTextureLeavesWhite) {
    testing::internal::CaptureStderr();
    BumpedTexture bricks(bumpPath.c_str(), "no-such-colour.tga", 1, 1, 0, 0, 0, 0, 0);
    // Ends the capture and discards the note; the test is about the colour that remains. The
    // height image still loads, as its width below shows.
    testing::internal::GetCapturedStderr();
    const Color4 c = bricks.getColor(0.3f, 0.3f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(bricks.BumpMap::getWidth(), 3u);
}

}  // namespace
