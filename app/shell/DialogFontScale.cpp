/*
 * Unwraps the size, then scales it; the cast truncates 11.17 to 11.
 */
#include "app/shell/DialogFontScale.h"

int ScaledDialogFontPixels(int storedPointSize, double pixelsPerInch)
{
    int points = storedPointSize;
    if (points > 32767) points = 65536 - points;
    return static_cast<int>(points * pixelsPerInch / 72.0 + 0.5);
}
