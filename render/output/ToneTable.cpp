#include "render/output/ToneTable.h"

#include <cmath>

void ToneTable::build(float exposure, float gamma) {
    // 1/255 as the single-precision constant, then everything in double.
    const double k = static_cast<double>(0.003921569f);
    for (std::uint32_t i = 0; i < size; ++i) {
        const double x = static_cast<double>(static_cast<float>(i)) * k * exposure;
        const double y = 1.0 - std::exp(-x);
        const double z = std::exp(std::log(y) / gamma);
        // A non-positive exposure or gamma has no finite curve; keep the entry a byte.
        const double value = 255.0 * z;
        entries[i] = !(value >= 0.0) ? 0 : value >= 255.0 ? 255 : static_cast<std::uint8_t>(value);
    }
}
