#pragma once

#include <array>
#include <cstdint>

// A line of text drawn every frame, in a fixed buffer that allocates nothing.
using OverlayLine = std::array<char, 128>;

// What is switched on in the explorer, for its statistics line.
struct ExplorerStatus {
    bool paused = false;
    bool traceAll = false;
    const char* view = "picture";
    float exposure = 1.0f;
    // Samples of the still picture so far, of `refineTotal` (0: not refining).
    std::uint32_t refined = 0;
    std::uint32_t refineTotal = 0;
};

// The explorer's live statistics under the frame rate (which the line above
// shows, the one figure of the run), e.g. "14.2% traced, 151234 rays |
// paused trace-all samples x1.56": the share traced of all points the frame
// computed, its rays, and then what is on (the view always; the exposure
// when it is not 1, and how far a still picture is refined, "still 5/16").
OverlayLine statsLineText(std::uint64_t traced, std::uint64_t interpolated, std::uint64_t rays,
                          const ExplorerStatus& status);

// The difference view's line: "differing: 3.1% of pixels".
OverlayLine differenceLineText(std::uint64_t differing, std::uint64_t pixels);
