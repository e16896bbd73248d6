#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "kit/KitSettings.h"

namespace ptc {

// Elapsed time and frame delta. Either the steady wall clock or a fixed-step
// clock: its n-th time query since the last start (n from 0) reads
// start + n * step, and every delta query reads step.
class Clock {
public:
    explicit Clock(std::optional<FixedClockSettings> fixed = std::nullopt);

    // Elapsed time restarts from zero (the fixed clock: from its first value).
    void start();
    // Seconds since the last start (construction counts as one).
    double time();
    // Seconds since the previous delta query; the first one after a start
    // measures from that start.
    double delta();

private:
    using Steady = std::chrono::steady_clock;

    std::optional<FixedClockSettings> fixed_;
    std::uint64_t timeQueries_ = 0;
    Steady::time_point started_;
    Steady::time_point lastDelta_;
};

}  // namespace ptc
