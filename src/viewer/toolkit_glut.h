// GLUT as ui's toolkit: the table of calls the viewer installs at start-up,
// and the translation of GLUT's key and button codes into ui's own.
#pragma once

#include "ui/toolkit.h"

void install_glut_toolkit();
// Follows the window's pop-up menus opening and closing, for
// tk_menu_in_use; called once the window exists.
void watch_menus();

// ui's code for a GLUT special key: kUiKeyNone for a modifier key,
// kUiKeyOther for one ui has no code for.
int ui_special_key(int glut_key);
// ui's code for a GLUT mouse button; kUiButtonNone for one ui does not know.
int ui_button(int glut_button);
