#pragma once
// The font size with which the small progress and notification dialogs look
// the same whatever the desktop's font scaling: the dialog's point size drawn
// at a fixed number of pixels per inch (96 for those dialogs).

// The pixel height of a font of the stored point size at that scale: point
// size x scale / 72, to the nearest integer (0.5 up). A stored size above
// 32767 is a negative 16-bit size and counts as its magnitude (65528, a
// stored -8, gives the size of 8).
int ScaledDialogFontPixels(int storedPointSize, double pixelsPerInch);
