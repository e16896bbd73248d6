#pragma once

#include <cstdint>

#include "app/CameraPlacement.h"
#include "app/RenderView.h"
#include "core/Maths.h"
#include "kit/Event.h"

// The explorer's state and what its keys and mouse do to it, apart from any
// window or renderer, so that every backend (and a test) drives it alike.
// The camera is flown by the keys held, by the time elapsed; the scene's own
// clock runs, pauses and steps separately from it.
class Explorer {
public:
    // Units per second (the room is 512 across), and with shift held.
    static constexpr double moveSpeed = 100.0;
    static constexpr double fastFactor = 4.0;
    // Radians per second for the arrow keys, and per pixel of a drag.
    static constexpr double turnSpeed = 1.5707963267948966;
    static constexpr double dragTurn = 0.0035;
    // About 85 degrees: the view never points straight up or down, where
    // the camera's up direction would be lost.
    static constexpr double pitchLimit = 1.4835298641951802;
    // The closest the camera comes to a wall, the floor or the ceiling.
    static constexpr double wallMargin = 8.0;
    // Exposure changes by this factor per key press, within these limits.
    static constexpr float exposureFactor = 1.25f;
    static constexpr float minExposure = 0.05f;
    static constexpr float maxExposure = 200.0f;

    struct Settings {
        Vector4 position;        // where the camera starts
        Vector4 direction;       // where it looks (any length but zero)
        double clockStart = 0;   // the scene clock's first reading, seconds
        double stepSeconds = 0;  // what `.` adds to a paused clock
        bool traceAll = false;
        RenderView view = RenderView::Picture;
        float exposure = 1.0f;
    };

    explicit Explorer(const Settings& settings);

    void handle(const ptc::Event& event);
    // Puts the camera there, as --camera does.
    void place(const CameraPlacement& placement);
    // Where the camera is, as --camera takes it back.
    CameraPlacement placement() const;
    // Moves the camera for `seconds` of real time with the keys that were
    // held in it (a key pressed and released since the last call counts once
    // for the whole time), and runs the scene clock unless it is paused.
    void advance(double seconds) { advance(seconds, seconds); }
    // The same with the camera moved for `cameraSeconds` instead (a still
    // scene clock does not stop the camera).
    void advance(double sceneSeconds, double cameraSeconds);
    // Whether anything would move in a frame now: a key held, or the
    // scene's clock running.
    bool moving() const { return !paused_ || held_ != 0 || pressedSince_ != 0; }

    Vector4 position() const;
    // Unit length.
    Vector4 direction() const;
    double yaw() const { return yaw_; }
    double pitch() const { return pitch_; }
    // The scene clock's reading, seconds.
    double sceneSeconds() const { return sceneSeconds_; }
    bool paused() const { return paused_; }

    bool traceAll() const { return traceAll_; }
    RenderView view() const { return view_; }
    float exposure() const { return exposure_; }
    bool helpShown() const { return helpShown_; }
    bool quitRequested() const { return quit_; }
    // Screenshots asked for since the last call, which takes them.
    std::uint32_t takeScreenshotRequests();
    // Whether the full screen was toggled (F11, Alt+Enter) since the last call.
    bool takeFullscreenToggle();
    // Whether the camera's placement was asked for since the last call.
    bool takeCameraRequest();

private:
    enum Motion : std::uint32_t {
        Forward = 1u << 0,
        Back = 1u << 1,
        Left = 1u << 2,
        Right = 1u << 3,
        Rise = 1u << 4,
        Sink = 1u << 5,
        TurnLeft = 1u << 6,
        TurnRight = 1u << 7,
        Fast = 1u << 8,
    };
    static std::uint32_t motionOf(const ptc::KeyName& key);
    void press(const ptc::KeyName& key);
    void turn(double yawChange, double pitchChange);
    void keepInsideRoom();

    double x_, y_, z_;
    double yaw_ = 0.0;
    double pitch_ = 0.0;
    // Keys held now, and keys that went down since the last advance.
    std::uint32_t held_ = 0;
    std::uint32_t pressedSince_ = 0;
    double sceneSeconds_;
    double stepSeconds_;
    bool paused_ = false;
    bool traceAll_;
    RenderView view_;
    float exposure_;
    bool helpShown_ = false;
    bool quit_ = false;
    std::uint32_t screenshots_ = 0;
    bool cameraAsked_ = false;
    bool altHeld_ = false;
    bool fullscreenToggled_ = false;
};
