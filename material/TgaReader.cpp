#include "material/TgaReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

constexpr std::uint8_t uncompressedTrueColor = 2;
constexpr std::uint8_t acceptedDepth = 24;
// In place of an errno: a pipe, a device or a socket where an image should be.
constexpr int notARegularFile = -1;

std::uint16_t littleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

TgaHeader TgaHeader::fromBytes(std::span<const std::uint8_t, tgaHeaderSize> bytes) {
    TgaHeader header;
    header.idLength = bytes[0];
    header.colorMapType = bytes[1];
    header.imageType = bytes[2];
    header.colorMapFirst = littleEndian16(&bytes[3]);
    header.colorMapLength = littleEndian16(&bytes[5]);
    header.colorMapEntrySize = bytes[7];
    header.xOrigin = littleEndian16(&bytes[8]);
    header.yOrigin = littleEndian16(&bytes[10]);
    header.width = littleEndian16(&bytes[12]);
    header.height = littleEndian16(&bytes[14]);
    header.pixelDepth = bytes[16];
    header.imageDescriptor = bytes[17];
    return header;
}

std::uint64_t TgaHeader::pixelDataOffset() const {
    // The colour map is skipped whatever colorMapType says: its entries are
    // counted in whole bytes, so a 15-bit entry takes two.
    const std::uint64_t entryBytes = (std::uint64_t{colorMapEntrySize} + 7) / 8;
    return tgaHeaderSize + idLength + std::uint64_t{colorMapLength} * entryBytes;
}

TgaProblem TgaReader::open(const std::string& fileName) {
    file_.reset();
    header_ = TgaHeader{};
    openError_ = 0;
    fileSize_ = 0;
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may
    // never come; with it, the open returns and the check below refuses it.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError_ = errno;
        return TgaProblem::CannotOpen;
    }

    // A directory opens fine on Linux and only fails on the first read; refuse
    // anything but a regular file here, where the reason is still clear.
    struct stat status {};
    const bool statted = fstat(fd, &status) == 0;
    if (!statted || !S_ISREG(status.st_mode)) {
        // A failed fstat says nothing of the file's kind: it keeps its own reason.
        openError_ = !statted ? errno : S_ISDIR(status.st_mode) ? EISDIR : notARegularFile;
        ::close(fd);
        return TgaProblem::CannotOpen;
    }
    file_.reset(fdopen(fd, "rb"));
    if (!file_) {
        openError_ = errno;
        ::close(fd);
        return TgaProblem::CannotOpen;
    }
    fileSize_ = static_cast<std::uint64_t>(status.st_size);

    std::array<std::uint8_t, tgaHeaderSize> bytes{};
    if (std::fread(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        file_.reset();
        return TgaProblem::ShortHeader;
    }
    header_ = TgaHeader::fromBytes(bytes);
    return TgaProblem::None;
}

TgaProblem TgaReader::checkType() const {
    return header_.imageType == uncompressedTrueColor ? TgaProblem::None : TgaProblem::WrongType;
}

TgaProblem TgaReader::checkDepth() const {
    return header_.pixelDepth == acceptedDepth ? TgaProblem::None : TgaProblem::WrongDepth;
}

TgaProblem TgaReader::checkSize() const {
    const bool usable = header_.width > 0 && header_.height > 0 && header_.width <= maxTgaSide &&
                        header_.height <= maxTgaSide;
    return usable ? TgaProblem::None : TgaProblem::BadSize;
}

std::uint64_t TgaReader::pixelDataBytes() const {
    // At the header's declared depth, so that the check also means something
    // for the depths this program refuses; every pixel takes at least a byte.
    std::uint64_t bytesPerPixel = (std::uint64_t{header_.pixelDepth} + 7) / 8;
    if (bytesPerPixel == 0) {
        bytesPerPixel = 1;
    }
    return std::uint64_t{header_.width} * header_.height * bytesPerPixel;
}

TgaProblem TgaReader::checkPixelData() {
    if (!file_) {
        return TgaProblem::CannotOpen;
    }
    const std::uint64_t end = header_.pixelDataOffset() + pixelDataBytes();
    return fileSize_ >= end ? TgaProblem::None : TgaProblem::Truncated;
}

TgaProblem TgaReader::readPixels(TgaPixels& out) {
    if (!file_) {
        return TgaProblem::CannotOpen;
    }
    for (TgaProblem problem : {checkType(), checkDepth(), checkSize(), checkPixelData()}) {
        if (problem != TgaProblem::None) {
            return problem;
        }
    }

    const std::uint32_t width = header_.width;
    const std::uint32_t height = header_.height;
    const std::size_t rowBytes = std::size_t{width} * 3;
    std::vector<std::uint8_t> bytes(rowBytes * height);

    // The offset is below 2^22 (255 id bytes and 65535 map entries of up to 32
    // bytes), so it always fits a long.
    if (std::fseek(file_.get(), static_cast<long>(header_.pixelDataOffset()), SEEK_SET) != 0) {
        return TgaProblem::Truncated;
    }
    // The file's first row is the image's bottom row.
    for (std::uint32_t k = 0; k < height; ++k) {
        std::uint8_t* row = bytes.data() + std::size_t{height - 1 - k} * rowBytes;
        if (std::fread(row, 1, rowBytes, file_.get()) != rowBytes) {
            // Only if the file shrank after the size check.
            return TgaProblem::Truncated;
        }
    }

    out.width = width;
    out.height = height;
    out.bytes = std::move(bytes);
    return TgaProblem::None;
}

std::string TgaReader::describe(TgaProblem problem) const {
    switch (problem) {
    case TgaProblem::None: return "readable";
    case TgaProblem::CannotOpen:
        if (openError_ == notARegularFile) return "cannot open (not a regular file)";
        return openError_ != 0 ? std::string("cannot open (") + std::strerror(openError_) + ")"
                               : std::string("cannot open");
    case TgaProblem::ShortHeader: return "file ends inside the 18-byte TGA header";
    case TgaProblem::WrongType:
    case TgaProblem::WrongDepth:
        return "not a 24-bit uncompressed true-colour TGA (type " +
               std::to_string(header_.imageType) + ", " + std::to_string(header_.pixelDepth) +
               " bits)";
    case TgaProblem::BadSize:
        return "unusable image size " + std::to_string(header_.width) + " x " +
               std::to_string(header_.height) + " (each side must be 1 to " +
               std::to_string(maxTgaSide) + ")";
    case TgaProblem::Truncated:
        return "file ends before its last pixel row (" + std::to_string(header_.width) + " x " +
               std::to_string(header_.height) + " pixels promised, " + std::to_string(fileSize_) +
               " bytes in the file)";
    }
    return "unreadable";
}

bool readUsableImage(const std::string& fileName, TgaPixels& image, std::string_view consequence) {
    TgaReader tga;
    TgaProblem problem = tga.open(fileName);
    if (problem == TgaProblem::None) problem = tga.readPixels(image);
    if (problem == TgaProblem::None) return true;
    printUnusableImageNote(fileName, tga.describe(problem), consequence);
    return false;
}

void printUnusableImageNote(std::string_view fileName, std::string_view reason,
                            std::string_view consequence) {
    std::cerr << "kestonia: " << fileName << ": " << reason << "; " << consequence << '\n';
}
