// The windowing toolkit as ui sees it: a table of the calls the interaction
// code makes (timers, redisplay requests, pop-up menus, window size), which
// the viewer fills with GLUT's, and the unit tests with a recording
// stand-in. ui's own key, button, timer and menu codes, which the front end
// translates the toolkit's into and back, live here too, so that ui and its
// tests never include the toolkit.
#pragma once

// The timers ui starts; the toolkit hands each back to on_timer (ui/timers.h)
// with the value it was started with.
enum UiTimer {
  kTimerMessage,    // an overlay message expires; value: 1 to redraw then
  kTimerTicker,     // the ticker's next step
  kTimerZoom,       // a level being prepared is looked at
  kTimerRecording,  // the recording's mark and the saving progress
  kUiTimerCount,
};

// The menus ui builds; the toolkit hands a choice back to on_menu
// (ui/menus.h) with the menu and the entry's value.
enum UiMenu {
  kMenuMain,
  kMenuToggles,
  kMenuTransparency,
  kMenuDamping,
  kMenuFormat,
  kMenuQuality,
  kMenuView,
  kMenuHelp,
  kUiMenuCount,
};

// The calls the interaction code makes. The front end fills a table and
// puts it in the state it hands ui (ViewerState::toolkit); the unit tests
// put a recording stand-in there.
struct Toolkit {
  // timer is a UiTimer; it fires once, after milliseconds.
  void (*start_timer)(unsigned int milliseconds, int timer, int value);
  int (*elapsed_ms)();  // milliseconds since the toolkit started
  void (*post_redisplay)();
  int (*create_menu)(int menu);  // menu is a UiMenu; the new one becomes the current menu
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
  // A toolkit that records its window itself (the page: the browser's own
  // recorder) fills these; ui then keeps only the recording's timeline and
  // the light's path. record_window starts the recorder (video null), or
  // stops it and keeps the video under video, a name ui claimed, or drops
  // it (video null). window_video_extension: ".mp4", ".webm", ... Null
  // where ui renders and encodes the frames itself.
  void (*record_window)(int start, const char* video);
  const char* (*window_video_extension)();
};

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
