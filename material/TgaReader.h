#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every image of the program (textures, height images, the font and the logo)
// is read through this one procedure, so they all accept the same subset of
// the TGA format: uncompressed true-colour (type 2), 24 bits per pixel, rows
// stored bottom row first. The id field and any colour map are skipped.
//
// Typical use by a reader whose object must stay as it was on any failure:
//
//     TgaPixels image;
//     if (!readUsableImage(fileName, image, "no text is drawn")) return false;
//     // image.row(0) is the top row: blue, green, red bytes per pixel.
//
// A reader that must size its storage between the checks (the height image
// checks the type, sizes its tables, then checks the depth) calls the single
// checks in its own order; readPixels repeats them all and reads nothing unless
// every one passes.

inline constexpr std::size_t tgaHeaderSize = 18;

// Larger images are refused before anything is allocated: no image of this
// program comes near it, and a corrupt header must not cost gigabytes.
inline constexpr std::uint32_t maxTgaSide = 16384;

// The 18 header bytes, decoded little-endian field by field.
struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colorMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t colorMapFirst = 0;
    std::uint16_t colorMapLength = 0;
    std::uint8_t colorMapEntrySize = 0;
    std::uint16_t xOrigin = 0;
    std::uint16_t yOrigin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelDepth = 0;
    std::uint8_t imageDescriptor = 0;

    static TgaHeader fromBytes(std::span<const std::uint8_t, tgaHeaderSize> bytes);

    // File offset of the first pixel: header, id field and colour map skipped.
    std::uint64_t pixelDataOffset() const;
};

enum class TgaProblem {
    None,
    CannotOpen,   // missing, unreadable, or not a file
    ShortHeader,  // the file ends inside the 18 header bytes
    WrongType,    // imageType is not 2
    WrongDepth,   // pixelDepth is not 24
    BadSize,      // width or height is 0 or above maxTgaSide
    Truncated,    // the file ends before its last pixel row
};

// A whole image as read from the file, rows reordered so that row 0 is the
// top row. Each pixel is three bytes in file order: blue, green, red.
struct TgaPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;  // width * height * 3

    const std::uint8_t* row(std::uint32_t y) const {
        return bytes.data() + std::size_t{y} * width * 3;
    }

    // The pixel as a display word 0x00RRGGBB.
    std::uint32_t word(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = row(y) + std::size_t{x} * 3;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[0]};
    }
};

// One open TGA file with its header. Not copyable; the file closes when the
// reader is destroyed or opens another file.
class TgaReader {
public:
    // Opens the file for binary reading and reads the header.
    TgaProblem open(const std::string& fileName);

    // Valid after open succeeded.
    const TgaHeader& header() const { return header_; }

    TgaProblem checkType() const;
    TgaProblem checkDepth() const;
    TgaProblem checkSize() const;
    // Whether the file holds all the pixel rows its header promises, at the
    // header's own depth, so that a short file is refused before its reader
    // allocates anything for it.
    TgaProblem checkPixelData();

    // All checks in the order type, depth, size, pixel data; on success the
    // image is in `out`. On failure `out` is left as it was.
    TgaProblem readPixels(TgaPixels& out);

    // The reason for a problem as a short phrase, with the header's values
    // where they explain it, e.g. "not a 24-bit uncompressed true-colour TGA
    // (type 10, 24 bits)".
    std::string describe(TgaProblem problem) const;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::uint64_t pixelDataBytes() const;

    std::unique_ptr<std::FILE, FileCloser> file_;
    TgaHeader header_;
    int openError_ = 0;  // errno of a failed open
    std::uint64_t fileSize_ = 0;
};

// Reads a whole image through the accepted subset, for the readers that need
// nothing in between: true with `image` filled, or false after the one-line
// note naming the file, the reason and `consequence`.
bool readUsableImage(const std::string& fileName, TgaPixels& image, std::string_view consequence);

// The one line on stderr for an image the program cannot use, e.g.
// "kestonia: texwood.tga: not a 24-bit uncompressed true-colour TGA (type 10,
// 24 bits); using the material's flat colour". `consequence` says what the
// program does instead.
void printUnusableImageNote(std::string_view fileName, std::string_view reason,
                            std::string_view consequence);
