// The viewer window: creation, callbacks, the projection and drawing.
#pragma once

// Connects to the display, once: start-up asks the screen's size before
// the window opens.
void init_toolkit();
[[noreturn]] void open_viewer_window(const char* path);
void init_view();
void on_display();
void on_reshape(int width, int height);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);
