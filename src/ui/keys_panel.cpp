// The keys panel's heading, and showing it.
#include "ui/keys_panel.h"

const char keys_panel_title[] = "Keys and Mouse (any key or click closes this)";

// With a menu open (H typed over it) the right button keeps its menu until
// that one closes and the menus are rebuilt.
void command_show_keys_panel(ViewerState& s) {
  s.keys_panel = 1;
  if (s.toolkit->menu_in_use())
    s.menus_stale = 1;
  else
    s.toolkit->detach_menu_from_right_button();
  s.toolkit->post_redisplay();
}
