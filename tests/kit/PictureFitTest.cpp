#include <gtest/gtest.h>

#include "kit/PictureFit.h"

namespace {

struct FitCase {
    const char* what;
    int pictureWidth, pictureHeight, areaWidth, areaHeight;
    ptc::PictureFit expected;
};

// The area is the window's drawable in the display's own pixels: on a HiDPI
// display twice the window's size in points, which must give exact squares
// of four pixels, not a blur.
TEST(PictureFit, FitsCentredWithItsAspectNearestAtWholeMultiples) {
    const FitCase cases[] = {
        {"one to one", 640, 480, 640, 480, {0, 0, 640, 480, true}},
        {"a HiDPI drawable twice the window", 640, 480, 1280, 960, {0, 0, 1280, 960, true}},
        {"a HiDPI drawable of a taller window", 640, 480, 1280, 1000, {0, 20, 1280, 960, true}},
        {"three times, bars at the sides", 160, 120, 500, 360, {10, 0, 480, 360, true}},
        {"between multiples", 640, 480, 1000, 700, {33, 0, 933, 700, false}},
        {"smaller than the picture", 1920, 1080, 960, 600, {0, 30, 960, 540, false}},
        {"a HiDPI drawable at 1.5", 640, 480, 960, 720, {0, 0, 960, 720, false}},
        {"a one-pixel area", 640, 480, 1, 1, {0, 0, 1, 1, false}},
        {"no area at all", 640, 480, 0, 0, {0, 0, 0, 0, false}},
    };
    for (const FitCase& c : cases) {
        const ptc::PictureFit fit =
            ptc::fitPicture(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
        EXPECT_EQ(fit.x, c.expected.x) << c.what;
        EXPECT_EQ(fit.y, c.expected.y) << c.what;
        EXPECT_EQ(fit.width, c.expected.width) << c.what;
        EXPECT_EQ(fit.height, c.expected.height) << c.what;
        EXPECT_EQ(fit.nearest, c.expected.nearest) << c.what;
    }
}

}  // namespace
