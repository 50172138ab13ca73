// The windowing toolkit as ui sees it: a table of the calls the interaction
// code makes (timers, redisplay requests, pop-up menus, window size), which
// the viewer fills with GLUT's and installs at start-up, and the unit tests
// fill with a recording stand-in. ui's own key and button codes, which the
// viewer translates the toolkit's into, live here too, so that ui and its
// tests never include the toolkit.
#pragma once

using TimerCallback = void (*)(int value);
using MenuCallback = void (*)(int value);

struct Toolkit {
  void (*start_timer)(unsigned int milliseconds, TimerCallback callback, int value);
  int (*elapsed_ms)();  // milliseconds since the toolkit started
  void (*post_redisplay)();
  int (*create_menu)(MenuCallback callback);  // becomes the current menu
  void (*add_menu_entry)(const char* label, int value);
  void (*add_submenu)(const char* label, int submenu);
  void (*destroy_menu)(int menu);
  void (*attach_menu_to_right_button)();  // the current menu
  void (*detach_menu_from_right_button)();
  void (*full_screen)();
  void (*reshape_window)(int width, int height);
  int (*screen_width)();
  int (*screen_height)();
  int (*shift_held)();  // in an input callback: 1 while Shift is held
  // 1 while a pop-up menu is open: the toolkit ends the program when a menu
  // changes then, and keys still arrive.
  int (*menu_in_use)();
};

// Makes every tk_ call below go to toolkit, which must outlive its use.
void install_toolkit(const Toolkit* toolkit);

// The calls, through the installed table.
void tk_start_timer(unsigned int milliseconds, TimerCallback callback, int value);
int tk_elapsed_ms();
void tk_post_redisplay();
int tk_create_menu(MenuCallback callback);
void tk_add_menu_entry(const char* label, int value);
void tk_add_submenu(const char* label, int submenu);
void tk_destroy_menu(int menu);
void tk_attach_menu_to_right_button();
void tk_detach_menu_from_right_button();
void tk_full_screen();
void tk_reshape_window(int width, int height);
int tk_screen_width();
int tk_screen_height();
int tk_shift_held();
int tk_menu_in_use();

// Special keys as ui knows them. The toolkit's modifier keys never reach
// ui; its other special keys arrive as kUiKeyOther, which has no command
// but, like any key, takes the keys panel down.
enum UiSpecialKey {
  kUiKeyNone = 0,
  kUiKeyF1,
  kUiKeyPageUp,
  kUiKeyPageDown,
  kUiKeyHome,
  kUiKeyEnd,
  kUiKeyLeft,
  kUiKeyRight,
  kUiKeyUp,
  kUiKeyDown,
  kUiKeyOther = 255,
};

// Mouse buttons as ui knows them; the wheel's turns come as presses of
// buttons of their own.
enum UiButton {
  kUiButtonNone = 0,
  kUiButtonLeft,
  kUiButtonMiddle,
  kUiButtonRight,
  kUiButtonWheelUp,
  kUiButtonWheelDown,
};
