// The keys panel: every key and mouse action with what it does, shown over
// the picture by H, ? or the Help menu until any key or click takes it
// down (dismiss_keys_panel, ui/menus, which gives the right button its menu
// back). Its lines come from the tables the keys and the pointer run on
// (keys_panel_lines, ui/keys), so whatever those hold is listed; the window
// draws them (viewer/panel_view).
#pragma once

#include "ui/viewer_state.h"

// One line of the panel.
struct PanelLine {
  const char* name;  // the key or action as shown: "Enter", "0 – 9" (UTF-8)
  const char* does;  // what it does
};

// The panel's heading, above the lines.
extern const char keys_panel_title[];

// While the panel is shown the right button takes it down instead of
// opening the menu: the menu is detached until then.
void command_show_keys_panel(ViewerState& s);
