#pragma once

#include <cstdint>

// Frames presented per second of wall-clock time, smoothed: the figure is the
// rate over the last whole window of at least `windowSeconds`, so it changes
// a few times a second rather than with every frame's own delta (which, with
// frames under way two at a time, swings by a factor of ten). Before the first
// window is complete it is the rate since the first presentation.
class FrameRateMeter {
public:
    static constexpr double windowSeconds = 0.5;

    // A frame was presented at `seconds` on a steady clock.
    void presented(double seconds);
    // Frames per second; 0 until two frames have been presented.
    double rate() const { return rate_; }

private:
    bool started_ = false;
    bool windowComplete_ = false;
    double windowStart_ = 0.0;
    std::uint64_t framesInWindow_ = 0;
    double rate_ = 0.0;
};
