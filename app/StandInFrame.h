#pragma once

class DisplayWindow;

// Draws a moving test pattern into the window's locked pixels. It holds the
// place of the ray-traced frame until the renderer and the scene are wired in.
void renderStandInFrame(DisplayWindow& window, float t);
