#pragma once

namespace ptc {

// Where a picture goes in an area of the display's own pixels (a window's
// drawable, which a HiDPI display makes larger than the window's size in
// points): as large as fits with its aspect kept, centred, and whether each
// pixel becomes a square of pixels (at a whole multiple) or is scaled
// linearly.
struct PictureFit {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool nearest = false;
};

PictureFit fitPicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight);

}  // namespace ptc
