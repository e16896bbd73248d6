#pragma once

#include <string>

// The program's scalable icon: the room of the demo as drawn in vectors, seen
// from the view of the rendered icons (the corner of two brick walls over the
// wooden floor, the three marble balls with the glass ball on top, their
// shadows, and the three coloured lights as glows). The room, the balls and
// the lights are projected through the same pinhole camera the renderer uses,
// so the picture lines up with the rendered sizes. The same text every run.
std::string sceneIconSvg();
