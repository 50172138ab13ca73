// The right-button pop-up menu tree, rebuilt so its labels follow the state.
#pragma once

// Builds the whole tree anew from the state, or, while a menu is open,
// marks it to be built once the menu has closed.
void build_menus();
// The rebuild a menu open at the time held back; called by the window
// outside any menu's callback, once no menu is open.
void build_stale_menus();
void on_main_menu(int value);
void on_toggles_menu(int value);
void on_transparency_menu(int value);
void on_damping_menu(int value);
void on_format_menu(int value);
void on_quality_menu(int value);
void on_view_menu(int value);
void on_help_menu(int value);
