// The viewer window: creation, callbacks, the projection and drawing.
#pragma once

#include <vector>

// Connects to the display, once: start-up asks the screen's size before
// the window opens.
void init_toolkit();
// The screen's size through a display connection of its own, closed again,
// without starting the toolkit: 0, or -1 when no display answers.
int peek_screen(int* width, int* height);
// Creates the window titled after path, at the picture's size, with its
// callbacks (the menus follow its first frame) and icon (see
// identify_window); open_viewer_window then runs the toolkit's loop for
// good. The frame benchmark and the in-process tests run the loop
// themselves, a pass at a time.
void create_viewer_window(const char* path, const std::vector<unsigned long>& icon);
[[noreturn]] void open_viewer_window(const char* path, const std::vector<unsigned long>& icon);
void process_window_events();  // one pass of the toolkit's loop
// Closes the window and lets go of the toolkit and its X connection, which
// may then be set up again.
void close_viewer_window();
void wait_for_frame();         // until the last frame drawn is in the window
void init_view();
void on_display();
void on_reshape(int width, int height);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);
void on_special(int key, int x, int y);  // a GLUT special key, passed on in ui's code
void on_window_status(int state);  // covered or uncovered by another window
