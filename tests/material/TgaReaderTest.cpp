/*
 * Runs TGA decoding from the raw header up to finished pixels and pins down which problem each
 * unusable file is refused with. Most cases fill in a TgaTestFile, change a field or two, write it
 * to disk and read it back. The reader works in stages: open takes in the file and its header, the
 * separate checks judge type, size and data length, and readPixels delivers the rows top first.
 * Problem texts are built from what the reader met last, so describe is asked right after the call
 * it explains.
 */
#include "material/TgaReader.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/TgaTestFile.h"

namespace {

// Gives neighbouring pixels and rows different bytes, so a shifted or swapped read shows up. In a
// 3 x 2 image, x = 2 in file row 1 becomes {3, 101, 212}. The casts wrap modulo 256, which matters
// only for very wide images.
std::array<std::uint8_t, 3> bgrOf(std::uint32_t x, std::uint32_t fileRow) {
    return {static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(fileRow + 100),
            static_cast<std::uint8_t>(200 + x + 10 * fileRow)};
}

// Chains the two steps and returns the first problem met. When open fails, readPixels is not
// called and out is left as it was. The reader ends with the call, so tests that need its header
// or describe keep their own.
TgaProblem readFile(const std::string& path, TgaPixels& out) {
    TgaReader tga;
    TgaProblem problem = tga.open(path);
    return problem == TgaProblem::None ? tga.readPixels(out) : problem;
}

TEST(TgaHeader, DecodesEveryFieldLittleEndian) {
    // Two-byte fields hold their low byte first: 0x34, 0x12 is 0x1234, and 0x80, 0x02 is 0x0280,
    // or 640. Nearly all fields get values of their own, so reading from a neighbour's place would
    // fail.
    const std::array<std::uint8_t, tgaHeaderSize> bytes = {7,    1,    2,    0x34, 0x12, 0x00,
                                                           0x01, 24,   0x02, 0x01, 0x04, 0x03,
                                                           0x80, 0x02, 0xe0, 0x01, 24,   0x28};
    const TgaHeader header = TgaHeader::fromBytes(bytes);
    EXPECT_EQ(header.idLength, 7);
    EXPECT_EQ(header.colorMapType, 1);
    EXPECT_EQ(header.imageType, 2);
    EXPECT_EQ(header.colorMapFirst, 0x1234);
    EXPECT_EQ(header.colorMapLength, 256);
    EXPECT_EQ(header.colorMapEntrySize, 24);
    EXPECT_EQ(header.xOrigin, 0x0102);
    EXPECT_EQ(header.yOrigin, 0x0304);
    EXPECT_EQ(header.width, 640);
    EXPECT_EQ(header.height, 480);
    EXPECT_EQ(header.pixelDepth, 24);
    EXPECT_EQ(header.imageDescriptor, 0x28);
}

TEST(TgaHeader, PixelDataFollowsIdFieldAndColorMap) {
    struct Case {
        std::uint8_t idLength;
        std::uint16_t colorMapLength;
        std::uint8_t entrySize;
        std::uint64_t offset;
    };
    // The offset is 18 header bytes, the id field, then the map entries in whole bytes. A 15-bit
    // entry takes 2 bytes, so 10 of them add 20. The last case comes to 262413, which would not
    // fit in 16 bits.
    for (const Case& c : {Case{0, 0, 0, 18}, Case{5, 0, 0, 23}, Case{5, 256, 24, 18 + 5 + 768},
                          Case{0, 10, 15, 18 + 20}, Case{255, 65535, 32, 18 + 255 + 65535 * 4}}) {
        TgaHeader header;
        header.idLength = c.idLength;
        header.colorMapLength = c.colorMapLength;
        header.colorMapEntrySize = c.entrySize;
        EXPECT_EQ(header.pixelDataOffset(), c.offset) << int{c.idLength} << " " << c.colorMapLength;
    }
}

TEST(TgaReader, FirstFileRowBecomesBottomRow) {
    // File rows: bottom (B0 B1) then top (T0 T1).
    TgaTestFile file;
    file.width = 2;
    file.height = 2;
    // Each pixel is stored blue, green, red. The file's second row, 7 to 12, must come out first
    // in memory.
    file.pixelData = {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 10, 11, 12};
    TgaPixels image;
    ASSERT_EQ(readFile(file.write("rows.tga"), image), TgaProblem::None);
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    EXPECT_EQ(image.bytes, (std::vector<std::uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    // A word holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, with the top byte 0.
    // Bytes 7, 8, 9 therefore read as 0x00090807.
    EXPECT_EQ(image.word(0, 0), 0x00090807u);
    EXPECT_EQ(image.word(1, 1), 0x00060504u);
}

TEST(TgaReader, SkipsIdFieldAndColorMap) {
    TgaTestFile withId = TgaTestFile::image(3, 2, bgrOf);
    withId.idField = {'h', 'e', 'l', 'l', 'o'};
    // Copied from withId, so this file has both an id field and a map, and its pixels start at 18
    // + 5 + 768 = 791.
    TgaTestFile withMap = withId;
    withMap.colorMapLength = 256;
    withMap.colorMapEntrySize = 24;

    TgaPixels plain;
    ASSERT_EQ(readFile(TgaTestFile::image(3, 2, bgrOf).write("plain.tga"), plain),
              TgaProblem::None);
    for (const auto& [name, file] : {std::pair{"id.tga", withId}, std::pair{"map.tga", withMap}}) {
        TgaPixels image;
        ASSERT_EQ(readFile(file.write(name), image), TgaProblem::None) << name;
        EXPECT_EQ(image.bytes, plain.bytes) << name;
    }
}

TEST(TgaReader, ReadsNetpbmFileToItsPixels) {
    // Written by netpbm's ppmtotga from a 4 x 3 PPM; it carries an 11-byte id
    // field. These are the PPM's pixels, top row first, as red, green, blue.
    const std::vector<std::uint8_t> rgb = {1,   200, 5, 17,  170, 5,  33,  140, 5,   49,  110, 5,
                                           65,  193, 5, 81,  163, 42, 97,  133, 79,  113, 103, 116,
                                           129, 186, 5, 145, 156, 79, 161, 126, 153, 177, 96,  227};
    const std::string path = std::string(KESTONIA_MATERIAL_TEST_FILES) + "/netpbm_gradient4x3.tga";
    TgaReader tga;
    ASSERT_EQ(tga.open(path), TgaProblem::None);
    EXPECT_EQ(tga.header().imageType, 2);
    EXPECT_EQ(tga.header().pixelDepth, 24);
    EXPECT_EQ(tga.header().idLength, 11);
    TgaPixels image;
    ASSERT_EQ(tga.readPixels(image), TgaProblem::None);
    ASSERT_EQ(image.width, 4u);
    ASSERT_EQ(image.height, 3u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Rows are 4 pixels of 3 bytes. Pixel (3, 2) starts at (2 * 4 + 3) * 3 = 33, where
            // 177, 96, 227 make the word 0x00b160e3.
            const std::uint8_t* p = &rgb[(y * 4 + x) * 3];
            EXPECT_EQ(image.word(x, y), (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2])
                << x << "," << y;
        }
    }
}

TEST(TgaReader, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        TgaTestFile file;
        TgaProblem problem;
    };
    TgaTestFile good = TgaTestFile::image(2, 2, bgrOf);
    TgaTestFile rle = good;
    rle.imageType = 10;
    TgaTestFile deep = TgaTestFile::image(2, 2, bgrOf);
    deep.pixelDepth = 32;
    // Enough bytes for four 32-bit pixels, so the depth is the only thing wrong and Truncated
    // cannot be the answer.
    deep.pixelData.resize(2 * 2 * 4);
    TgaTestFile truncated = good;
    // A single missing byte is enough to refuse the image.
    truncated.pixelData.resize(good.pixelData.size() - 1);
    TgaTestFile emptyWidth = good;
    emptyWidth.width = 0;
    TgaTestFile tooWide = good;
    // The pixel data still fits only a 2 x 2 image, so BadSize also shows that the size is judged
    // before the data length.
    tooWide.width = maxTgaSide + 1;
    TgaTestFile absurd = good;
    // At 3 bytes a pixel this would take 12884508675 bytes, more than 32 bits can count. The size
    // limit has to refuse it first.
    absurd.width = 65535;
    absurd.height = 65535;
    // The limit itself is still allowed; only one more is too wide.
    TgaTestFile largestSide = TgaTestFile::image(maxTgaSide, 1, bgrOf);

    for (const Case& c : {Case{"rle.tga", rle, TgaProblem::WrongType},
                          Case{"deep.tga", deep, TgaProblem::WrongDepth},
                          Case{"truncated.tga", truncated, TgaProblem::Truncated},
                          Case{"zero.tga", emptyWidth, TgaProblem::BadSize},
                          Case{"wide.tga", tooWide, TgaProblem::BadSize},
                          Case{"absurd.tga", absurd, TgaProblem::BadSize},
                          Case{"largest.tga", largestSide, TgaProblem::None}}) {
        TgaPixels image;
        // None of the refused files is 9 wide, so a 9 afterwards means the output was not written.
        image.width = 9;
        EXPECT_EQ(readFile(c.file.write(c.name), image), c.problem) << c.name;
        if (c.problem != TgaProblem::None) {
            EXPECT_EQ(image.width, 9u) << c.name << ": a refused image must leave the output alone";
        }
    }
}

TEST(TgaReader, RefusesFilesThatAreNoImage) {
    TgaReader tga;
    EXPECT_EQ(tga.open(TgaTestFile::folder() + "/does-not-exist.tga"), TgaProblem::CannotOpen);
    // The reason in brackets belongs to the latest open, and one reader is used throughout, so
    // each text must be checked before the next open.
    EXPECT_EQ(tga.describe(TgaProblem::CannotOpen), "cannot open (No such file or directory)");
    EXPECT_EQ(tga.open(""), TgaProblem::CannotOpen);
    EXPECT_EQ(tga.open(TgaTestFile::folder()), TgaProblem::CannotOpen);
    EXPECT_EQ(tga.describe(TgaProblem::CannotOpen), "cannot open (Is a directory)");
    // A named pipe with no writer: refused at once instead of waiting for one.
    const std::string pipe = TgaTestFile::folder() + "/pipe.tga";
    // A pipe left behind by an aborted run would make mkfifo fail, since it does not replace an
    // existing path.
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(tga.open(pipe), TgaProblem::CannotOpen);
    EXPECT_EQ(tga.describe(TgaProblem::CannotOpen), "cannot open (not a regular file)");
    std::remove(pipe.c_str());
    // Five bytes of the 18 a header needs: the file opens, but the header cannot be filled.
    const std::vector<std::uint8_t> shortHeader = {0, 0, 2, 0, 0};
    EXPECT_EQ(tga.open(TgaTestFile::writeBytes("short.tga", shortHeader)), TgaProblem::ShortHeader);
    TgaPixels image;
    // After a failed open there is nothing to read from, so the answer is CannotOpen even though
    // open itself reported ShortHeader.
    EXPECT_EQ(tga.readPixels(image), TgaProblem::CannotOpen);
}

TEST(TgaReader, PixelDataCheckUsesTheDeclaredDepth) {
    // A 32-bit file holding all its rows is long enough; one promising
    // gigabytes in a few bytes is not.
    TgaTestFile deep = TgaTestFile::image(2, 2, bgrOf);
    deep.pixelDepth = 32;
    deep.pixelData.resize(16);
    TgaReader tga;
    ASSERT_EQ(tga.open(deep.write("deep.tga")), TgaProblem::None);
    // The check asks only whether 2 * 2 * 4 = 16 bytes are there. It passes although readPixels
    // refuses this depth.
    EXPECT_EQ(tga.checkPixelData(), TgaProblem::None);
    deep.width = maxTgaSide;
    deep.height = maxTgaSide;
    // open succeeds because it does not compare the header with the file's length. The promised
    // 16384 * 16384 * 4 bytes are 1 GiB, and only checkPixelData notices that they are absent.
    ASSERT_EQ(tga.open(deep.write("huge.tga")), TgaProblem::None);
    EXPECT_EQ(tga.checkSize(), TgaProblem::None);
    EXPECT_EQ(tga.checkPixelData(), TgaProblem::Truncated);
}

TEST(TgaReader, DescribesProblemsWithTheHeaderValues) {
    TgaTestFile rle = TgaTestFile::image(2, 2, bgrOf);
    rle.imageType = 10;
    TgaReader tga;
    ASSERT_EQ(tga.open(rle.write("texwood.tga")), TgaProblem::None);
    EXPECT_EQ(tga.describe(tga.checkType()),
              "not a 24-bit uncompressed true-colour TGA (type 10, 24 bits)");

    TgaTestFile wide = rle;
    // Back to the accepted type, which leaves the width as the only problem. The height of 2 comes
    // from the copied image and appears in the message.
    wide.imageType = 2;
    wide.width = 20000;
    ASSERT_EQ(tga.open(wide.write("wide.tga")), TgaProblem::None);
    EXPECT_EQ(tga.describe(tga.checkSize()),
              "unusable image size 20000 x 2 (each side must be 1 to 16384)");
}

TEST(TgaReader, NoteIsOneLineNamingFileAndReason) {
    // Capturing must begin before the first note. The whole output is compared, so an extra line
    // or a missing line end would fail.
    testing::internal::CaptureStderr();
    printUnusableImageNote("texwood.tga",
                           "not a 24-bit uncompressed true-colour TGA (type 10, 24 bits)",
                           "using the fallback");
    printUnusableImageNote("Kestonia.tga", "cannot open", "showing no logo");
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "kestonia: texwood.tga: not a 24-bit uncompressed true-colour TGA (type 10, 24 bits); "
        "using the fallback\n"
        "kestonia: Kestonia.tga: cannot open; showing no logo\n");
}

}  // namespace
