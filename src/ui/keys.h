// Single-key commands of the viewer window.
#pragma once

void on_key(unsigned char key, int x, int y);
void on_special_key(int key, int x, int y);
