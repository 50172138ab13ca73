// The keys panel's state and its lines, gathered from the key and pointer
// tables.
#include "ui/keys_panel.h"

#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/pointer.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"

const char keys_panel_title[] = "Keys and Mouse (any key or click closes this)";

// With a menu open (H typed over it) the right button keeps its menu until
// that one closes and the menus are rebuilt.
void command_show_keys_panel() {
  viewer.keys_panel = 1;
  if (tk_menu_in_use())
    viewer.menus_stale = 1;
  else
    tk_detach_menu_from_right_button();
  tk_post_redisplay();
}

// Called from the keyboard and mouse callbacks only, where no menu is open
// (the right button has none while the panel is shown), so the menus may be
// rebuilt to give the right button its menu back.
bool dismiss_keys_panel() {
  if (!viewer.keys_panel) return false;
  viewer.keys_panel = 0;
  build_menus();
  tk_post_redisplay();
  return true;
}

std::vector<PanelLine> keys_panel_lines() {
  std::vector<PanelLine> lines;
  list_keys(&lines);
  list_mouse_actions(&lines);
  return lines;
}
