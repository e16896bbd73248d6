/*
 * Places a picture centred in an area, scaled by the smaller of the two side ratios.
 */
#include "kit/PictureFit.h"

#include <algorithm>
#include <cmath>

namespace ptc {

PictureFit fitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight) {
    PictureFit fit;
    if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
    const double scale = std::min(static_cast<double>(areaWidth) / pictureWidth,
                                  static_cast<double>(areaHeight) / pictureHeight);
    const double whole = std::floor(scale);
    // 640x480 in 1280x960 gives exactly 2, so nearest; in 1920x1080 it gives 2.25, so linear.
    fit.nearest = whole >= 1.0 && scale - whole < 1e-9;
    fit.width = std::clamp(static_cast<int>(pictureWidth * scale), 1, areaWidth);
    // 1000x1 in 100x100 truncates to height 0; the clamp keeps one row.
    fit.height = std::clamp(static_cast<int>(pictureHeight * scale), 1, areaHeight);
    fit.x = (areaWidth - fit.width) / 2;
    fit.y = (areaHeight - fit.height) / 2;
    return fit;
}

}  // namespace ptc
