// The installed toolkit table, and the calls that go through it.
#include "ui/toolkit.h"

// Keeps one pointer to the toolkit's table and forwards each call through it. The table is not
// copied, so it must outlive its use, and install_toolkit must come before the other calls, which
// don't check for null.
static const Toolkit* installed = nullptr;

void install_toolkit(const Toolkit* toolkit) { installed = toolkit; }

void tk_start_timer(unsigned int milliseconds, TimerCallback callback, int value) {
  installed->start_timer(milliseconds, callback, value);
}
int tk_elapsed_ms() { return installed->elapsed_ms(); }
void tk_post_redisplay() { installed->post_redisplay(); }
int tk_create_menu(MenuCallback callback) { return installed->create_menu(callback); }
void tk_add_menu_entry(const char* label, int value) { installed->add_menu_entry(label, value); }
void tk_add_submenu(const char* label, int submenu) { installed->add_submenu(label, submenu); }
// Menus must not change while tk_menu_in_use returns 1, or the toolkit ends the program.
void tk_destroy_menu(int menu) { installed->destroy_menu(menu); }
// Acts on the current menu, which tk_create_menu changes, so the order of creating and attaching
// matters.
void tk_attach_menu_to_right_button() { installed->attach_menu_to_right_button(); }
void tk_detach_menu_from_right_button() { installed->detach_menu_from_right_button(); }
void tk_full_screen() { installed->full_screen(); }
void tk_reshape_window(int width, int height) { installed->reshape_window(width, height); }
int tk_screen_width() { return installed->screen_width(); }
int tk_screen_height() { return installed->screen_height(); }
int tk_shift_held() { return installed->shift_held(); }
int tk_menu_in_use() { return installed->menu_in_use(); }
