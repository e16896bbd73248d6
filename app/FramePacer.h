#pragma once

#include <chrono>

namespace ptc {
class Console;
}

// Holds presentations to one every `period` seconds of wall-clock time (a
// frame cap, or a window's pacing of the fixed clock). A frame late by more
// than a period restarts the schedule from it, so a slow stretch is not made
// up by a burst.
class FramePacer {
public:
    // 0 or less: no pacing.
    explicit FramePacer(double periodSeconds);

    bool paces() const { return period_.count() > 0; }
    // Waits for the next slot. The wait is cut short when the console has
    // input that ends the run (any key of the plain demo, `endsOnKey`), or
    // when input arrives during a long wait, so a slow clock never holds
    // back the keys.
    void wait(ptc::Console& console, bool endsOnKey);

    using Steady = std::chrono::steady_clock;
    // Waits until `until`, cut short as wait() is. Returns whether the
    // schedule should start again from now (input arrived during a long wait).
    static bool waitUntil(Steady::time_point until, ptc::Console& console, bool endsOnKey);

private:
    std::chrono::duration<double> period_;
    Steady::time_point next_{};
    bool started_ = false;
};
