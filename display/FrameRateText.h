#pragma once

#include <string>

// The text the window prints each frame from the clock delta in seconds:
// "Hz ", the rate truncated to one decimal, written as a default float stream
// writes it ("Hz 23.4\n", "Hz 60\n"). A delta that is not positive has no
// rate and shows "Hz 0\n".
std::string frameRateText(double delta);

// The same text for a rate in frames per second (truncated to one decimal;
// not positive: "Hz 0\n").
std::string frameRateTextOf(double framesPerSecond);
