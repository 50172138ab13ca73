// The right-button pop-up menu tree, rebuilt so its labels follow the state.
#pragma once

#include "ui/viewer_state.h"

// Builds the whole tree anew from the state, or, while a menu is open,
// marks it to be built once the menu has closed.
void build_menus(ViewerState& s);
// The rebuild a menu open at the time held back; called by the window
// outside any menu's callback, once no menu is open.
void build_stale_menus(ViewerState& s);

// An entry of value chosen in menu (a UiMenu), as the toolkit hands it back.
void on_menu(ViewerState& s, int menu, int value);

// Takes the keys panel down when it is shown and returns true: the key or
// click that did it does nothing else. False when no panel is shown.
// Called from the keyboard and mouse callbacks only, where no menu is
// open (the right button has none while the panel is shown), so the menus
// are rebuilt to give the right button its menu back.
bool dismiss_keys_panel(ViewerState& s);
