/*
 * Keeps the flying camera and the scene clock as plain numbers that input events and elapsed time
 * change. Events go through handle, which records held motion keys as bits and acts at once on the
 * other keys; advance later turns those bits and the time passed into turning and movement.
 * Requests that the caller must carry out wait in members until a take function hands them over
 * and clears them. Whatever sets or moves the position ends in keepInsideRoom.
 */
#include "app/Explorer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/DemoScene.h"

Explorer::Explorer(const Settings& settings)
    : x_(settings.position.x),
      y_(settings.position.y),
      z_(settings.position.z),
      sceneSeconds_(settings.clockStart),
      stepSeconds_(settings.stepSeconds),
      traceAll_(settings.traceAll),
      view_(settings.view),
      exposure_(settings.exposure) {
    const double dx = settings.direction.x;
    const double dy = settings.direction.y;
    const double dz = settings.direction.z;
    const double across = std::sqrt(dx * dx + dy * dy);
    // A direction straight up or down has no heading, and atan2 of signed zeros could give pi, so
    // yaw is set to 0. The length of the direction does not matter to either angle.
    yaw_ = across > 0.0 ? std::atan2(dy, dx) : 0.0;
    // The direction (0, 0, -1) gives -pi/2 here and is clamped to about -1.4835.
    pitch_ = std::clamp(std::atan2(dz, across), -pitchLimit, pitchLimit);
    keepInsideRoom();
}

std::uint32_t Explorer::motionOf(const ptc::KeyName& key) {
    const std::string_view name = key.view();
    if (name == "w" || name == "up") return Forward;
    if (name == "s" || name == "down") return Back;
    if (name == "a") return Left;
    if (name == "d") return Right;
    if (name == "r") return Rise;
    if (name == "f") return Sink;
    if (name == "left") return TurnLeft;
    if (name == "right") return TurnRight;
    if (name == "shift") return Fast;
    return 0;
}

void Explorer::handle(const ptc::Event& event) {
    switch (event.type) {
    case ptc::EventType::KeyDown:
        held_ |= motionOf(event.key);
        // Remembered apart from held_, so that a key pressed and released between two advances
        // still moves the camera; KeyUp leaves this mask alone.
        pressedSince_ |= motionOf(event.key);
        press(event.key);
        break;
    case ptc::EventType::KeyUp:
        held_ &= ~motionOf(event.key);
        if (event.key == "alt") altHeld_ = false;
        break;
    case ptc::EventType::MouseMotion:
        // Dragging right turns the view right, dragging down tilts it down.
        if (event.leftButton) turn(-event.dx * dragTurn, -event.dy * dragTurn);
        break;
    case ptc::EventType::Close: quit_ = true; break;
    }
}

void Explorer::press(const ptc::KeyName& key) {
    const std::string_view name = key.view();
    if (name == "escape" || name == "q") {
        quit_ = true;
    } else if (name == "space") {
        paused_ = !paused_;
    } else if (name == ".") {
        // A running clock ignores the step. The camera does not move with it.
        if (paused_) sceneSeconds_ += stepSeconds_;
    } else if (name == "t") {
        traceAll_ = !traceAll_;
    } else if (name == "v") {
        view_ = nextRenderView(view_);
    } else if (name == "[") {
        // An exposure of 1 becomes 0.8. One that started below the minimum is raised to it by this
        // key.
        exposure_ = std::max(exposure_ / exposureFactor, minExposure);
    } else if (name == "]") {
        exposure_ = std::min(exposure_ * exposureFactor, maxExposure);
    } else if (name == "p") {
        ++screenshots_;
    } else if (name == "alt") {
        altHeld_ = true;
    } else if (name == "f11" || (name == "return" && altHeld_)) {
        // Two toggles before the caller asks cancel out.
        fullscreenToggled_ = !fullscreenToggled_;
    } else if (name == "c") {
        cameraAsked_ = true;
    } else if (name == "h") {
        helpShown_ = !helpShown_;
    }
}

void Explorer::advance(double sceneSeconds, double seconds) {
    if (!paused_) sceneSeconds_ += sceneSeconds;
    const std::uint32_t keys = held_ | pressedSince_;
    // Cleared before the early return, so a tap counts in one advance at most, even one with no
    // time in it.
    pressedSince_ = 0;
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0.0) || keys == 0) return;
    const double fast = (keys & Fast) != 0 ? fastFactor : 1.0;
    // Opposite keys held together cancel to 0.
    auto axis = [keys](std::uint32_t plus, std::uint32_t minus) {
        return ((keys & plus) != 0 ? 1.0 : 0.0) - ((keys & minus) != 0 ? 1.0 : 0.0);
    };
    const double turning = axis(TurnLeft, TurnRight);
    // Turning comes first, so the movement below follows the new heading.
    if (turning != 0.0) turn(turning * turnSpeed * fast * seconds, 0.0);
    const double distance = moveSpeed * fast * seconds;
    const double ahead = axis(Forward, Back) * distance;
    const double aside = axis(Right, Left) * distance;
    const double rise = axis(Rise, Sink) * distance;
    // Forward is where the camera looks; sideways stays level, toward the
    // picture's right; up and down follow the room.
    const double cosPitch = std::cos(pitch_);
    // At yaw 0 forward is +x and right is -y: 10 units aside lower y by 10. Pitch shortens the
    // level part of forward motion and the rest goes into z.
    x_ += ahead * cosPitch * std::cos(yaw_) + aside * std::sin(yaw_);
    y_ += ahead * cosPitch * std::sin(yaw_) - aside * std::cos(yaw_);
    z_ += ahead * std::sin(pitch_) + rise;
    keepInsideRoom();
}

// The remainder lies between -pi and pi: a yaw of 3.5 becomes about -2.783, the same heading.
// Pitch stops at its limit, and turning back from there takes effect at once.
void Explorer::turn(double yawChange, double pitchChange) {
    // Kept in one turn's range, so a long flight keeps its precision.
    yaw_ = std::remainder(yaw_ + yawChange, 2.0 * 3.141592653589793);
    pitch_ = std::clamp(pitch_ + pitchChange, -pitchLimit, pitchLimit);
}

void Explorer::keepInsideRoom() {
    // With the margin of 8, x and y stay within 248 either way and z between 8 and 248.
    constexpr double side = DemoScene::roomHalfWidth - wallMargin;
    x_ = std::clamp(x_, -side, side);
    y_ = std::clamp(y_, -side, side);
    z_ = std::clamp(z_, wallMargin, DemoScene::roomHeight - wallMargin);
}

// The state is kept in double and narrowed here, so small steps are not lost to float rounding as
// they add up.
Vector4 Explorer::position() const {
    return {static_cast<float>(x_), static_cast<float>(y_), static_cast<float>(z_), 1.0f};
}

Vector4 Explorer::direction() const { return viewDirection(yaw_, pitch_); }

void Explorer::place(const CameraPlacement& placement) {
    x_ = placement.x;
    y_ = placement.y;
    z_ = placement.z;
    yaw_ = placement.yaw();
    pitch_ = placement.pitch();
    keepInsideRoom();
}

CameraPlacement Explorer::placement() const { return cameraPlacementOf(x_, y_, z_, yaw_, pitch_); }

bool Explorer::takeFullscreenToggle() {
    const bool toggled = fullscreenToggled_;
    fullscreenToggled_ = false;
    return toggled;
}

bool Explorer::takeCameraRequest() {
    const bool asked = cameraAsked_;
    cameraAsked_ = false;
    return asked;
}

std::uint32_t Explorer::takeScreenshotRequests() {
    const std::uint32_t requests = screenshots_;
    screenshots_ = 0;
    return requests;
}
