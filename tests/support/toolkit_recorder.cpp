// Placeholder recording toolkit; replaced by the full recorder.
#include "core/toolkit.h"

void tk_start_timer(unsigned int, TimerCallback, int) {}
void tk_post_redisplay() {}
int tk_create_menu(MenuCallback) { return 1; }
void tk_add_menu_entry(const char*, int) {}
void tk_add_submenu(const char*, int) {}
void tk_destroy_menu(int) {}
void tk_attach_menu_to_right_button() {}
void tk_full_screen() {}
void tk_reshape_window(int, int) {}
int tk_screen_width() { return 1600; }
int tk_screen_height() { return 1200; }
