// The keys panel: every key and mouse action with what it does, shown over
// the picture by H, ? or the Help menu until any key or click takes it
// down. Its lines come from the tables the keys and the pointer run on, so
// whatever those hold is listed; the window draws them (viewer/panel_view).
#pragma once

#include <vector>

// One line of the panel.
struct PanelLine {
  const char* name;  // the key or action as shown: "Enter", "0 – 9" (UTF-8)
  const char* does;  // what it does
};

// The panel's heading, above the lines.
extern const char keys_panel_title[];

// While the panel is shown the right button takes it down instead of
// opening the menu: the menu is detached until then.
void command_show_keys_panel();

// Takes the panel down when it is shown and returns true: the key or click
// that did it does nothing else. False when no panel is shown.
bool dismiss_keys_panel();

// The keys, the special keys, then the mouse actions, in their tables'
// order.
std::vector<PanelLine> keys_panel_lines();
