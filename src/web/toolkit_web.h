// The toolkit port filled with the browser's calls, as the window fills it
// with GLUT's: timers are the browser's, a redisplay asks the page's script
// for an animation frame, full screen is the Fullscreen API, and the menus
// ui builds are kept here as a tree the script shows as an HTML menu.
#pragma once

#include <string>

#include "ui/toolkit.h"

// The table, for ViewerState::toolkit. Its timers come back through
// page_timer and its menu choices through page_menu (web/page.h).
const Toolkit* web_toolkit();

// The toolkit's menu id for a choice made in the HTML menu, as ui's UiMenu;
// -1 for an id no live menu has.
int web_menu_kind(int menu);

// The menu tree attached to the right button, as JSON for the script:
// {"menu": ID, "items": [{"label": "...", "value": N} or {"label": "...",
// "items": [...], "menu": ID}]}; "null" while no menu is attached. The
// serial moves whenever the tree changes, so the script knows to redraw an
// open menu.
std::string web_menu_json();
int web_menu_serial();

// Whether Shift was held in the input event being handled, for ui's
// shift_held.
void web_set_shift(int held);

// The screen's size for ui: the space the page gives its canvas, in device
// pixels, as the script measures it.
void web_set_screen(int width, int height);
