#pragma once

// When to show each frame of a stream that the renderer finishes unevenly
// (with two frames under way, the second is often done just after the
// first). Each frame is shown one smoothed completion interval after the one
// before, and never before it is finished. Paced by the completions, not by
// the presentations, so that a wait does not lower the rate it is worked
// out from. The delay after completion is kept as short as the unevenness
// allows: the schedule is pulled earlier while even the least delayed of the
// recent frames waited, so evenly finished frames are shown as they finish.
// No frame waits longer than most of what the main thread has to spare of
// an interval: where its own work on a frame (the overlays and the
// presentation) fills most of an interval, that work sets an even pace
// already, and a wait would only slow it. Times are seconds on one steady
// clock.
class PresentationSchedule {
public:
    // The frame finished at `finishedAt`; returns when to present it.
    double presentAt(double finishedAt);
    // The main thread's own work on the frame just shown, in seconds, not
    // counting the wait for its turn.
    void shown(double busySeconds);
    // The smoothed interval between completions (0 until three frames have
    // finished, and again after a long gap).
    double interval() const { return interval_; }

private:
    double interval_ = 0.0;
    // The two completions before the last one given.
    double finished_[2] = {0.0, 0.0};
    int finishedCount_ = 0;
    double lastTarget_ = 0.0;
    // The least delay after completion among the recent frames, rising
    // slowly while the frames wait longer.
    double leastLag_ = 0.0;
    // The main thread's smoothed work per frame.
    double busy_ = 0.0;
};
