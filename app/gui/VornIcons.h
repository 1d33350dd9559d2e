#pragma once
// The pictures of the toolbar and the dialogs, drawn as simple shapes so that
// no bitmap has to ship with the program.

#include <QIcon>
#include <QPixmap>

// The button picture of a toolbar command (1110 to 1124); stop draws the
// start button's stop look.
QIcon DrawToolbarIcon(int commandId, bool stop, int size);
// The status line's severity picture: 0 information, 1 warning, 2 error.
QPixmap DrawSeverityIcon(int severity, int size);
QPixmap DrawProgramIcon(int size);
// The mark of a drop-down entry: a filled green dot for the current one, a
// hollow grey ring for the others.
QPixmap DrawDropDownEntryIcon(bool current, int size);
// The state picture of a camera-jump point: 0 not measured (a blue ring,
// white inside), 1 measured (a green disc with a white tick), 2 disabled (a grey ring
// struck through).
QPixmap DrawJumpPointStateIcon(int state, int size);
