// The windowing-toolkit calls that the interaction code makes: timers,
// redisplay requests, pop-up menus and window size. The programs link the
// GLUT implementation (toolkit_glut.cpp); unit tests link a recording stand-in
// so that timing and menu logic run deterministically without a display.
#pragma once

// The special-key code of F1, as the toolkit reports it.
constexpr int kTkKeyF1 = 1;

using TimerCallback = void (*)(int value);
using MenuCallback = void (*)(int value);

void tk_start_timer(unsigned int milliseconds, TimerCallback callback, int value);
int tk_elapsed_ms();  // milliseconds since the toolkit started
void tk_post_redisplay();

int tk_create_menu(MenuCallback callback);  // becomes the current menu
void tk_add_menu_entry(const char* label, int value);
void tk_add_submenu(const char* label, int submenu);
void tk_destroy_menu(int menu);
void tk_attach_menu_to_right_button();

void tk_full_screen();
void tk_reshape_window(int width, int height);
int tk_screen_width();
int tk_screen_height();
