// Single-key commands of the viewer window.
#pragma once

#include <vector>

#include "ui/keys_panel.h"
#include "ui/viewer_state.h"

void on_key(ViewerState& s, unsigned char key, int x, int y);
// key is one of ui's own codes (UiSpecialKey), which the window translates
// the toolkit's into.
void on_special_key(ViewerState& s, int key, int x, int y);

// The keys panel's lines: the keys, the special keys, then the mouse
// actions, in their tables' order.
std::vector<PanelLine> keys_panel_lines();
