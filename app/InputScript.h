#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Event.h"

// A file of input events for the console to replay, one a line:
//   FRAME down KEY | FRAME up KEY | FRAME press KEY | FRAME drag DX DY
// FRAME counts presented frames from 0; a press is a down at FRAME and an up
// one frame later; a drag is a mouse move with the left button held. `#`
// starts a comment; blank lines are allowed.

// The largest FRAME, drag distance, file and number of events a script may have.
inline constexpr std::uint64_t maxScriptFrame = 1'000'000'000;
inline constexpr std::int64_t maxDragPixels = 1'000'000;
inline constexpr std::uintmax_t maxScriptBytes = 16u << 20;
inline constexpr std::size_t maxScriptEvents = 1'000'000;

// Whether a key name is one a script may use (and the explorer knows).
bool isScriptKeyName(std::string_view name);

// The events in frame order (lines of the same frame in their order), or
// nothing with `error` saying which line is wrong and why.
std::optional<std::vector<ptc::ScriptedEvent>> parseInputScript(std::string_view text,
                                                                std::string& error);

// The same from a file; a file that is missing, not a regular file, or too
// large is refused with the reason.
std::optional<std::vector<ptc::ScriptedEvent>> readInputScript(const std::filesystem::path& path,
                                                               std::string& error);
