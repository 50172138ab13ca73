// The viewer window: creation, callbacks, the projection and drawing.
#pragma once

// Connects to the display, once: start-up asks the screen's size before
// the window opens.
void init_toolkit();
// Creates the window titled after path, at the picture's size, with its
// callbacks (the menus follow its first frame); open_viewer_window then runs the toolkit's
// loop for good. The frame benchmark and the in-process tests run the loop
// themselves, a pass at a time.
void create_viewer_window(const char* path);
[[noreturn]] void open_viewer_window(const char* path);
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
