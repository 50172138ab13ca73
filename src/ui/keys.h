// Single-key commands of the viewer window.
#pragma once

void on_key(unsigned char key, int x, int y);
// key is one of ui's own codes (UiSpecialKey), which the window translates
// the toolkit's into.
void on_special_key(int key, int x, int y);
