#pragma once

#include <signal.h>

// Catches SIGINT, SIGTERM, SIGHUP and SIGQUIT for a run that writes files,
// from before the first file is made to the end of the run: each one then
// ends the run as a key would, so that its files are completed (or their
// temporaries removed) instead of left half-made. A signal the program was
// started with ignored (a background job, nohup) stays ignored.
class Interruption {
public:
    // Catches nothing when not `active`.
    explicit Interruption(bool active);
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Whether one of the signals has arrived since this was made.
    bool requested() const;

private:
    static constexpr int caughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    static constexpr int signalCount = sizeof caughtSignals / sizeof caughtSignals[0];

    // What each signal did before, and whether it was replaced.
    struct sigaction previous_[signalCount] {};
    bool caught_[signalCount] = {};
};
