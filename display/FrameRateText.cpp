/*
 * Formats a frame rate by way of whole tenths, which is what truncates it to one decimal.
 */
#include "display/FrameRateText.h"

#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

namespace {

std::string textOfTenths(double tenthsPerSecond) {
    std::int32_t tenths = 0;
    if (tenthsPerSecond > 0.0) {
        // Truncated toward zero; a rate too large for 32 bits saturates
        // instead of making the conversion undefined.
        constexpr double largest = std::numeric_limits<std::int32_t>::max();
        tenths = tenthsPerSecond >= largest ? std::numeric_limits<std::int32_t>::max()
                                            : static_cast<std::int32_t>(tenthsPerSecond);
    }
    const float value = static_cast<float>(tenths) * 0.1f;
    std::ostringstream text;
    // The classic locale keeps the decimal separator a point, whatever the global locale is.
    text.imbue(std::locale::classic());
    text << "Hz " << value << "\n";
    return text.str();
}

}  // namespace

// Ten over the delta is the rate in tenths: 0.5 seconds gives 20, shown as "Hz 2".
std::string frameRateText(double delta) { return textOfTenths(delta > 0.0 ? 10.0 / delta : 0.0); }

std::string frameRateTextOf(double framesPerSecond) {
    return textOfTenths(framesPerSecond > 0.0 ? framesPerSecond * 10.0 : 0.0);
}
