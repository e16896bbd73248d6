#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/FrameTimes.h"

// The line a timed run ends with, e.g.
// "300 frames in 2.51 s: 119.5 fps (frame time median 8.3 ms, min 7.9, max 12.1)".
// Frame times and the total are wall-clock seconds; `extra`, when not empty,
// follows after a space (further measurements of the same run).
std::string formatRunSummary(const FrameTimes& frameSeconds, double totalSeconds,
                             std::string_view extra = {});

struct RayCounters;

// The per-frame averages of a run's counts, for the summary line, e.g.
// "[per frame: 46316 traced, 262005 interpolated; rays: 46316 camera, 169032
// shadow, 11856 reflected, 6200 refracted]".
std::string formatRayStatistics(const RayCounters& total, std::size_t frames);

// The render step's own times, for the summary line: what the frame renderer
// took of each frame, without the overlays and the presentation, e.g.
// "[render median 6.0 ms, min 5.1, max 9.2]".
std::string formatRenderTimes(const FrameTimes& renderSeconds);

// The spread of the intervals between presentations (`what` "present") or
// between other moments of each frame, for the summary line: the 5th, 50th
// and 95th percentiles, e.g. "[present interval p5 0.80 ms, p50 0.95, p95
// 1.20]". Frames shown evenly keep the three close; frames shown in pairs
// put p5 near zero and p95 near twice p50.
std::string formatIntervals(std::string_view what, const FrameTimes& seconds);
