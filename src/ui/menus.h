// The right-button pop-up menu tree, rebuilt so its labels follow the state.
#pragma once

void build_menus();
void on_main_menu(int value);
void on_toggles_menu(int value);
void on_transparency_menu(int value);
void on_damping_menu(int value);
void on_format_menu(int value);
void on_quality_menu(int value);
void on_view_menu(int value);
void on_help_menu(int value);
