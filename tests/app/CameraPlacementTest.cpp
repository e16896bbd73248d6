/*
 * Checks that a camera placement survives being printed and read back, that an explorer placed at
 * one reports the same, and that malformed or out-of-range texts are refused. The text is five
 * comma-separated numbers, X, Y, Z, yaw and pitch, with the angles in degrees, while
 * cameraPlacementOf takes them in radians.
 */
#include "app/CameraPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Explorer.h"

namespace {

TEST(CameraPlacementTest, PrintedPlacementReadsBackToItself) {
    // Awkward values: a yaw past a half turn, a pitch at the limit, a
    // position that rounds at the third decimal.
    const double cases[][5] = {
        {12.34567, -3.2, 80.0, 4.0, 1.4835298641951802},
        {-247.9996, 247.9996, 8.0004, -3.2, -0.7},
        {0.0, 0.0, 128.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const CameraPlacement placed = cameraPlacementOf(c[0], c[1], c[2], c[3], c[4]);
        const std::string text = cameraPlacementText(placed);
        std::string problem;
        const auto again = parseCameraPlacement(text, problem);
        ASSERT_TRUE(again) << text << ": " << problem;
        EXPECT_EQ(cameraPlacementText(*again), text);
        // Exact equality, not nearness: a placement already holds the rounded values that its text
        // prints. A yaw of 4.0 radians is 229.183 degrees and comes out as -130.817.
        EXPECT_EQ(again->yaw(), placed.yaw()) << text;
        EXPECT_EQ(again->pitch(), placed.pitch()) << text;
        EXPECT_LT(std::abs(placed.yawDegrees), 180.0005) << text;
    }
}

TEST(CameraPlacementTest, ExplorerPlacedThereReportsTheSamePlacement) {
    Explorer::Settings settings;
    settings.position = {0.0f, 0.0f, 100.0f, 1.0f};
    settings.direction = {1.0f, 0.0f, 0.0f, 0.0f};
    Explorer explorer(settings);
    std::string problem;
    const auto placement = parseCameraPlacement("-100.250,30.000,60.500,135.000,-20.000", problem);
    ASSERT_TRUE(placement) << problem;
    explorer.place(*placement);
    EXPECT_EQ(cameraPlacementText(explorer.placement()), "-100.250,30.000,60.500,135.000,-20.000");
    const Vector4 d = explorer.direction();
    // Yaw 135 and pitch -20 give x = cos(-20) * cos(135), about -0.664, and z = sin(-20), about
    // -0.342.
    EXPECT_NEAR(d.x, -std::cos(20.0 * M_PI / 180) * std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(d.z, -std::sin(20.0 * M_PI / 180), 1e-6);
}

TEST(CameraPlacementTest, BadTextsAreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "five decimal numbers"},
        {"1,2,3,4", "five decimal numbers"},
        {"1,2,30,4,5,6", "five decimal numbers"},
        {"1,2,30,4,", "five decimal numbers"},
        {"1,2,30,nan,5", "five decimal numbers"},
        {"0x10,2,30,4,5", "five decimal numbers"},
        {"1,2,30,4,1e999", "five decimal numbers"},
        {"249,0,30,0,0", "X and Y must each be -248 to 248"},
        {"0,-249,30,0,0", "X and Y must each be -248 to 248"},
        {"0,0,7.9,0,0", "Z must be 8 to 248"},
        {"0,0,30,0,85.1", "PITCH must be -85 to 85"},
        {"0,0,30,2e6,0", "YAW must be"},
    };
    for (const auto& [text, expected] : cases) {
        // Declared inside the loop so that a message left by an earlier text cannot satisfy the
        // search below.
        std::string problem;
        EXPECT_FALSE(parseCameraPlacement(text, problem)) << text;
        EXPECT_NE(problem.find(expected), std::string::npos) << text << ": " << problem;
    }
}

}  // namespace
