// The mouse in the window: the left button held down moves the light with
// the pointer and makes the window show the lit relief.
#pragma once

#include <vector>

#include "ui/keys_panel.h"
#include "ui/viewer_state.h"

// A button went down (down = 1) or up at window pixel (x, y), y counted
// down from the top as toolkits report it. button is ui's own code
// (UiButton), which the window translates the toolkit's into.
void on_button(ViewerState& s, int button, int down, int x, int y);

// The pointer moved to (x, y) with a button held.
void on_drag(ViewerState& s, int x, int y);

// Appends a line for each row of the mouse table.
void list_mouse_actions(std::vector<PanelLine>* lines);
