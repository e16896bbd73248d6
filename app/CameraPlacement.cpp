/*
 * Converts a camera placement between its text, its numbers in degrees, and the radians and
 * vectors used for rendering. Parsing splits the text at its commas, then checks position, yaw and
 * pitch in that order and reports the first failure. A placement made from live coordinates is
 * printed and parsed again, so it passes through the same rounding and limits as one typed by
 * hand.
 */
#include "app/CameraPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/DemoScene.h"
#include "app/Explorer.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degreesPerRadian = 180.0 / pi;

// Plain decimals only: strtod would also take "inf", "nan" and hexadecimal.
std::optional<double> decimal(std::string_view text) {
    // Also turns away blanks, which strtod would skip at the front. Malformed mixes of allowed
    // characters, such as "1-2", get through to the check after strtod.
    if (text.empty() || text.size() > 40 ||
        text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) {
        return std::nullopt;
    }
    // strtod reads up to a terminator, and a part cut from the middle of the option text has none.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // "1-2" stops strtod after the 1, so `end` falls short; "1e999" is read whole but overflows to
    // infinity.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string formatRange(double low, double high) {
    char text[64];
    // %g keeps six significant digits and drops trailing zeros: 85 prints as "85", the yaw limit
    // as "1e+06".
    std::snprintf(text, sizeof text, "%g to %g", low, high);
    return text;
}

}  // namespace

double CameraPlacement::yaw() const {
    // remainder takes the nearest whole turn, so 270 degrees comes out as -pi/2 and not 3 pi/2.
    return std::remainder(yawDegrees / degreesPerRadian, 2.0 * pi);
}

// Held inside the explorer's own limit, so that both place a camera alike.
double CameraPlacement::pitch() const {
    return std::clamp(pitchDegrees / degreesPerRadian, -Explorer::pitchLimit, Explorer::pitchLimit);
}

Vector4 CameraPlacement::position() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1.0f};
}

Vector4 CameraPlacement::direction() const { return viewDirection(yaw(), pitch()); }

Vector4 viewDirection(double yaw, double pitch) {
    // Scaling x and y by the pitch's cosine keeps the length at 1 for any tilt. Yaw 90 degrees
    // with pitch 0 gives +y; the last component is 0 for a direction, where a position has 1.
    const double cosPitch = std::cos(pitch);
    return {static_cast<float>(cosPitch * std::cos(yaw)),
            static_cast<float>(cosPitch * std::sin(yaw)), static_cast<float>(std::sin(pitch)),
            0.0f};
}

std::string cameraPlacementText(const CameraPlacement& placement) {
    char text[160];
    std::snprintf(text, sizeof text, "%.3f,%.3f,%.3f,%.3f,%.3f", placement.x, placement.y,
                  placement.z, placement.yawDegrees, placement.pitchDegrees);
    return text;
}

CameraPlacement cameraPlacementOf(double x, double y, double z, double yaw, double pitch) {
    // A yaw of 7 radians loses one turn, leaving about 0.717, and is printed as 41.070 degrees.
    // The pitch is converted without folding.
    CameraPlacement exact{x, y, z, std::remainder(yaw, 2.0 * pi) * degreesPerRadian,
                          pitch * degreesPerRadian};
    std::string problem;
    // The text's own values; a "-0.000" reads back as 0 too.
    const std::optional<CameraPlacement> printed =
        parseCameraPlacement(cameraPlacementText(exact), problem);
    // Parsing refuses a placement outside the limits; the unrounded values are then returned and
    // the reason is dropped.
    return printed ? *printed : exact;
}

std::optional<CameraPlacement> parseCameraPlacement(std::string_view text, std::string& problem) {
    std::array<double, 5> values{};
    std::size_t count = 0;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = text.find(',', begin);
        const std::string_view part = text.substr(
            begin, comma == std::string_view::npos ? text.size() - begin : comma - begin);
        // A sixth part, even the empty one after a trailing comma, must stop here before it is
        // stored past the array's end. The count of six then fails the check below.
        if (count == values.size()) {
            count = values.size() + 1;
            break;
        }
        const std::optional<double> value = decimal(part);
        if (!value) {
            problem =
                "expected X,Y,Z,YAW,PITCH as five decimal numbers, got '" + std::string(text) + "'";
            return std::nullopt;
        }
        values[count++] = *value;
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    if (count != values.size()) {
        problem =
            "expected X,Y,Z,YAW,PITCH as five decimal numbers, got '" + std::string(text) + "'";
        return std::nullopt;
    }
    const CameraPlacement placement{values[0], values[1], values[2], values[3], values[4]};
    // The room is centred on x = y = 0, and its floor is z = 0. The margin comes off every side,
    // and a camera exactly on a limit is accepted.
    const double side = DemoScene::roomHalfWidth - Explorer::wallMargin;
    const double bottom = Explorer::wallMargin;
    const double top = DemoScene::roomHeight - Explorer::wallMargin;
    if (std::abs(placement.x) > side || std::abs(placement.y) > side) {
        problem = "'" + std::string(text) + "': X and Y must each be " + formatRange(-side, side) +
                  " (inside the room)";
        return std::nullopt;
    }
    if (placement.z < bottom || placement.z > top) {
        problem = "'" + std::string(text) + "': Z must be " + formatRange(bottom, top) +
                  " (inside the room)";
        return std::nullopt;
    }
    // More than one turn is allowed: 400 degrees is stored as given, and yaw() later folds it to
    // 40.
    if (std::abs(placement.yawDegrees) > cameraYawLimitDegrees) {
        problem = "'" + std::string(text) + "': YAW must be " +
                  formatRange(-cameraYawLimitDegrees, cameraYawLimitDegrees) + " degrees";
        return std::nullopt;
    }
    if (std::abs(placement.pitchDegrees) > cameraPitchLimitDegrees) {
        problem = "'" + std::string(text) + "': PITCH must be " +
                  formatRange(-cameraPitchLimitDegrees, cameraPitchLimitDegrees) + " degrees";
        return std::nullopt;
    }
    return placement;
}
