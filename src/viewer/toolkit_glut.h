// GLUT as ui's toolkit: the calls of ui's table that GLUT answers alone,
// and the translation of GLUT's key and button codes into ui's own and of
// ui's timers into GLUT's.
#pragma once

#include "ui/toolkit.h"

// ui's table with GLUT's calls, but for the three that reach the window's
// state, which GLUT's callbacks get no pointer to: the window fills in
// start_timer, create_menu and menu_in_use (viewer/window).
Toolkit glut_toolkit_calls();

// A ui timer and its value as the one int GLUT hands a timer callback.
int pack_timer(int timer, int value);
void unpack_timer(int packed, int* timer, int* value);

// ui's code for a GLUT special key: kUiKeyNone for a modifier key,
// kUiKeyOther for one ui has no code for.
int ui_special_key(int glut_key);
// ui's code for a GLUT mouse button; kUiButtonNone for one ui does not know.
int ui_button(int glut_button);
