/*
 * Checks which pixel formats and sizes are accepted, the lock rules of a surface, and the one-line
 * error report. Misuse must be answered with DynamicError: a surface is locked once, unlocked, and
 * only then copied to a console of the same size.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "kit/DynamicError.h"
#include "kit/Format.h"
#include "kit/OffscreenConsole.h"
#include "kit/Surface.h"

namespace {

const ptc::Format rgb32(32, 0xff0000u, 0xff00u, 0xffu, 0u);

TEST(Format, AcceptsOnly32BitRgb) {
    EXPECT_NO_THROW(ptc::Format(32, 0xff0000u, 0xff00u, 0xffu, 0u));
    EXPECT_THROW(ptc::Format(16, 0xf800u, 0x7e0u, 0x1fu, 0u), ptc::DynamicError);
    // The depth is right but red and blue are swapped; the line below adds an alpha mask instead.
    EXPECT_THROW(ptc::Format(32, 0xffu, 0xff00u, 0xff0000u, 0u), ptc::DynamicError);
    EXPECT_THROW(ptc::Format(32, 0xff0000u, 0xff00u, 0xffu, 0xff000000u), ptc::DynamicError);
}

TEST(Surface, LockGivesPackedRowsOfTheGivenSize) {
    ptc::Surface surface(7, 3, rgb32);
    EXPECT_EQ(surface.width(), 7);
    EXPECT_EQ(surface.height(), 3);
    std::uint32_t* pixels = surface.lock();
    ASSERT_NE(pixels, nullptr);
    pixels[7 * 3 - 1] = 0x123456u;  // the last pixel is inside the buffer
    surface.unlock();
}

TEST(Surface, RejectsMisuseWithDynamicError) {
    ptc::Surface surface(4, 4, rgb32);
    EXPECT_THROW(surface.unlock(), ptc::DynamicError);
    surface.lock();
    EXPECT_THROW(surface.lock(), ptc::DynamicError);
    ptc::OffscreenConsole console({});
    console.open("t", 4, 4, rgb32);
    // The sizes match, so the lock still held is what makes copy fail.
    EXPECT_THROW(surface.copy(console), ptc::DynamicError);
}

TEST(Surface, RejectsSizesThatCannotBeAllocatedSensibly) {
    // The last pair would need 10^10 pixels, more than a 32-bit count can hold.
    for (const auto& [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4, -5}, {100000, 100000}}) {
        EXPECT_THROW(ptc::Surface(w, h, rgb32), ptc::DynamicError) << w << "x" << h;
    }
}

TEST(Surface, CopyToAConsoleOfAnotherSizeFails) {
    ptc::Surface surface(8, 8, rgb32);
    ptc::OffscreenConsole console({});
    console.open("t", 8, 4, rgb32);
    EXPECT_THROW(surface.copy(console), ptc::DynamicError);
}

TEST(DynamicError, ReportIsOneLineAfterTheProgramName) {
    std::ostringstream out;
    // The line break inside the message becomes a space, and one is added at the end.
    ptc::DynamicError("no display\nat all").report("kestonia", out);
    EXPECT_EQ(out.str(), "kestonia: no display at all\n");
}

}  // namespace
