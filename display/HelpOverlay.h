#pragma once

class DisplayWindow;

// The explorer's keys, listed over a darkened band across the picture, below
// the two lines of text at the top.
void drawHelpOverlay(DisplayWindow& window);
