#include "display/FrameRateText.h"

#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>

std::string frameRateText(double delta) {
    std::int32_t tenths = 0;
    if (delta > 0.0) {
        // Truncated toward zero; a delta too small for 32 bits saturates
        // instead of making the conversion undefined.
        const double rate = 10.0 / delta;
        constexpr double largest = std::numeric_limits<std::int32_t>::max();
        tenths = rate >= largest ? std::numeric_limits<std::int32_t>::max()
                                 : static_cast<std::int32_t>(rate);
    }
    const float value = static_cast<float>(tenths) * 0.1f;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "Hz " << value << "\n";
    return text.str();
}
