#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

// "recording: frame 120 of 900, 4 s elapsed, about 26 s left" into `text`
// (cut to fit); the time left is the pace so far over the frames to come.
void formatRecordProgress(char* text, std::size_t size, std::int64_t framesDone,
                          std::int64_t totalFrames, double elapsedSeconds);

// The progress line of a long recording on a terminal: it appears once the
// run has taken longer than a glance, is redrawn in place a few times a
// second, and is wiped when the run ends, so that what follows starts on a
// clean line. Nothing is allocated per frame.
class RecordProgress {
public:
    RecordProgress(std::ostream& terminal, std::int64_t totalFrames);

    void frameDone(std::int64_t framesDone);
    void finish();

    // Shown only after this long, and redrawn at most this often.
    static constexpr std::chrono::milliseconds quietTime{2000};
    static constexpr std::chrono::milliseconds redrawInterval{250};

private:
    std::ostream& terminal_;
    std::int64_t totalFrames_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastDrawn_;
    bool shown_ = false;
};
