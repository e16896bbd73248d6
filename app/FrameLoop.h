#pragma once

#include <iosfwd>

#include "app/Options.h"
#include "kit/KitSettings.h"

// The kit settings a command line asks for: the backend, the clock, and for a
// headless run the frame after which a key counts as pressed.
ptc::KitSettings kitSettingsFor(const Options& options);

// The whole program run: start-up, the frame loop until a key is pressed (or
// the frame limit is reached), and teardown in the reverse order of creation.
// Returns the exit code: 0, or 1 when the window cannot be opened, or the
// video or the screenshot cannot be written (the reason is on `err`).
int runDemo(const Options& options, const ptc::KitSettings& kit, std::ostream& out,
            std::ostream& err);
