// The page's C++ side: the second front end of ui, beside the desktop's
// window. It owns the viewer's state as the window does, hands ui the
// browser's events (keys, the pointer, timers, menu choices) through the
// browser's toolkit table (web/toolkit_web.h), and gives the page's script
// each frame as RGBA rows for its canvas. The script calls these through
// the module's exports; nothing else does.
#pragma once

#include <cstdint>

extern "C" {

// A block of size bytes in the module's memory for the script to fill (a
// picture's pixels, a file), or null; released with page_free.
std::uint8_t* page_alloc(int size);
void page_free(std::uint8_t* block);

// The space the page gives its canvas, in device pixels: the screen a
// picture is fitted to, as the desktop fits it to the screen.
void page_set_screen(int width, int height);

// Opens a picture the browser decoded, upright and at full size: width x
// height pixels of `components` bytes (3: RGB, 4: RGBA, alpha laid over
// black as the PNG reader does), top row first as a canvas holds them; name
// is the file's (NUL-terminated UTF-8), for the title and messages. The
// picture is fitted, prepared and shown as the desktop opens one, with the
// palette and settings of the picture before kept. Returns 1, or 0 with the
// reason in page_failure_text(); the picture shown before stays.
int page_open(const std::uint8_t* pixels, int width, int height, int components,
              const char* name);
// Opens a BMP file's bytes (size of them) with the desktop's BMP reader,
// then as page_open does.
int page_open_bmp(const std::uint8_t* bytes, int size, const char* name);
// Records the desktop's reason for a file no reader takes, for a file the
// browser couldn't decode either.
void page_not_a_picture();
// The last failure as the desktop prints it for the file named file:
// "embossa: FILE: reason", a line a reason, no newline after the last.
const char* page_failure_text(const char* file);

// The nine palette files' names, "blues, darkblue, ...": the script puts
// each file in the module's palette/ folder before the first picture opens.
const char* page_palette_names();

// The window: the canvas's size in device pixels, which the page sets to
// the picture's (or the screen's, in full screen) and reports back.
int page_width();
int page_height();
void page_reshape(int width, int height);
// The browser entered full screen (on = 1, the screen width x height device
// pixels) or left it, whether ui asked (F) or the browser did it (Escape):
// the window becomes the screen or the picture's size again, and ui's
// setting follows.
void page_full_screen_changed(int on, int width, int height);

// Events, in the window's pixels counted from the top-left as toolkits
// report them; shift is 1 while Shift is held. key is an ASCII code for
// page_key, a UiSpecialKey for page_special and button a UiButton.
void page_key(int key, int x, int y, int shift);
void page_special(int key, int x, int y, int shift);
void page_button(int button, int down, int x, int y, int shift);
void page_drag(int x, int y);
// Two fingers on a touch screen: the view follows them by (dx, dy) window
// pixels, right and down; a pinch steps the zoom around (x, y).
void page_pan(int dx, int dy);
void page_zoom(int steps, int x, int y);
// A timer the toolkit started has run out; a menu entry was chosen.
void page_timer(int timer, int value);
void page_menu(int menu, int value);

// The frame: the relief brought up to date while the button is held, and
// the window's pixels as RGBA rows, top row first, owned by the page until
// the next call.
const std::uint8_t* page_frame();
// What of it the last page_frame changed: x, y (from the top-left), width
// and height in canvas pixels; a width of 0 when nothing did.
const int* page_dirty();
// What the frame shows, for the script and its tests: "picture", or
// "relief X,Y" with the light in level pixels from the bottom-left.
const char* page_shown();

// The overlay: the message (empty when none), the recording's mark ("" or
// "m:ss"), the keys panel as JSON ({"title": ..., "lines": [[name, does],
// ...]}, or "null" when it isn't shown), the right button's menu tree
// (web/toolkit_web.h) and the serial that moves when it changes.
const char* page_message();
const char* page_mark();
const char* page_keys_panel();
const char* page_menu_json();
int page_menu_serial();
}
