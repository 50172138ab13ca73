// The viewer window: creation, callbacks, the projection and drawing.
#pragma once

#include <vector>

#include "ui/viewer_state.h"
#include "viewer/display.h"

// Connects to the display, once: start-up asks the screen's size before
// the window opens.
void init_toolkit();
// The screen's size as the toolkit sees it, once init_toolkit has run.
void toolkit_screen_size(int* width, int* height);
// The screen's size through a display connection of its own, closed again,
// without starting the toolkit: 0, or -1 when no display answers.
int peek_screen(int* width, int* height);
// Creates the window titled after path, at the size of state's picture,
// with its callbacks (the menus follow its first frame) and icon (see
// identify_window), and puts GLUT's calls in state.toolkit. The window
// shows state from then on: the caller keeps it until the window is
// closed. open_viewer_window then runs the toolkit's loop for good. The
// frame benchmark and the in-process tests run the loop themselves, a pass
// at a time.
void create_viewer_window(ViewerState& state, const char* path,
                          const std::vector<unsigned long>& icon);
[[noreturn]] void open_viewer_window(ViewerState& state, const char* path,
                                     const std::vector<unsigned long>& icon);
void process_window_events();  // one pass of the toolkit's loop
// Closes the window and lets go of the toolkit and its X connection, which
// may then be set up again.
void close_viewer_window();
void wait_for_frame();         // until the last frame drawn is in the window
// What the window's display remembers: the frame benchmark and the
// in-process tests choose its path and read it.
DisplayMemory& window_display();
void init_view();
void on_display();
void on_reshape(int width, int height);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);
void on_special(int key, int x, int y);  // a GLUT special key, passed on in ui's code
void on_window_status(int state);  // covered or uncovered by another window
