#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Maths.h"

// A camera position and view direction as one option, --camera
// X,Y,Z,YAW,PITCH: the position in the room's units, the yaw in degrees
// about the vertical (0 looks along +x, 90 along +y) and the pitch in
// degrees above the horizontal. The text form has three decimals each, and a
// camera is always placed from that text, so the printed form of a view
// reproduces it exactly.
struct CameraPlacement {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double yawDegrees = 0.0;
    double pitchDegrees = 0.0;

    // In radians, the yaw within one turn (-pi to pi).
    double yaw() const;
    double pitch() const;
    Vector4 position() const;
    // Unit length.
    Vector4 direction() const;
};

// The limits a placement must keep: the explorer's own (inside the room by
// its margin, tilted at most 85 degrees).
inline constexpr double cameraPitchLimitDegrees = 85.0;
inline constexpr double cameraYawLimitDegrees = 1e6;

// "X,Y,Z,YAW,PITCH" with three decimals each, e.g.
// "12.500,-3.000,80.000,45.000,-10.000".
std::string cameraPlacementText(const CameraPlacement& placement);

// The placement of a camera at this position (radians), as its text gives it
// back: what a printed view reproduces.
CameraPlacement cameraPlacementOf(double x, double y, double z, double yaw, double pitch);

// Reads "X,Y,Z,YAW,PITCH"; on a bad text, nothing and `problem` says why.
std::optional<CameraPlacement> parseCameraPlacement(std::string_view text, std::string& problem);

// The unit direction of a view at this yaw and pitch (radians).
Vector4 viewDirection(double yaw, double pitch);
