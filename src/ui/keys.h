// Single-key commands of the viewer window.
#pragma once

#include <vector>

#include "ui/keys_panel.h"

void on_key(unsigned char key, int x, int y);
// key is one of ui's own codes (UiSpecialKey), which the window translates
// the toolkit's into.
void on_special_key(int key, int x, int y);

// Appends a line for each row of the key table, then of the special keys'.
void list_keys(std::vector<PanelLine>* lines);
