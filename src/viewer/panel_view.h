// The keys panel drawn over the picture: ui's lines (ui/keys_panel) in a
// dark box in the middle of the window, laid out to fit it.
#pragma once

#include "render/renderer.h"
#include "ui/viewer_state.h"

// How the panel is laid out in a window: the largest of the bitmap fonts,
// then the fewest columns, with which it fits. When nothing fits, the
// smallest font in as many columns as the window is wide enough for, from
// the window's top-left corner, cut off at its edges.
struct PanelLayout {
  int font = 0;     // index in the fonts, largest first
  int columns = 1;  // of lines, beside each other
  int rows = 0;     // lines in a column
  int fits = 0;     // 1 when the whole panel lies inside the window
  PixelBox box{};   // window pixels the panel covers (may reach past the window)
};

PanelLayout keys_panel_layout(int window_width, int window_height);

// The panel, for the record's window size, when it is shown; nothing
// otherwise.
void draw_keys_panel(const ViewerState& s);
