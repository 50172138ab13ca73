// A recording stand-in for ui's toolkit table (ui/toolkit.h): a fake clock
// that fires one-shot timers in order, counted redisplay requests, the menu
// tree as it was built, and the window calls. Like a real toolkit it hands
// timers and menu choices back to one state, the one reset_recorder was
// given. Unit tests drive the interaction code through it without a display.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/toolkit.h"
#include "ui/viewer_state.h"

struct RecordedEntry {
  std::string label;
  int value = 0;    // the value a plain entry passes to its menu's handler
  int submenu = 0;  // the menu a submenu entry opens; 0 for a plain entry
};

struct RecordedMenu {
  int kind = 0;  // the UiMenu it was created as, which a choice goes back to
  std::vector<RecordedEntry> entries;  // in the order they were added
};

struct PendingTimer {
  unsigned long due_ms = 0;  // fake-clock time at which it fires
  unsigned long order = 0;   // arming order: equal due times fire in this order
  int timer = 0;  // UiTimer
  int value = 0;
};

struct ToolkitRecord {
  ViewerState* state = nullptr;            // where timers and menu choices go
  unsigned long now_ms = 0;                // the fake clock
  unsigned long timers_armed = 0;          // all tk_start_timer calls so far
  std::vector<PendingTimer> timers;        // armed and not yet fired
  int firing_timer = 0;                    // 1 while a timer callback runs
  int redisplays = 0;                      // tk_post_redisplay calls
  std::map<int, RecordedMenu> menus;       // live menus by id
  std::vector<int> destroyed_menus;        // in the order they were destroyed
  int next_menu_id = 1;
  int current_menu = 0;                    // where new entries go; 0 for none
  int attached_menu = 0;                   // the menu on the right button; 0 for none
  int menus_created = 0;
  // Menu calls the real toolkit would refuse or die on: a change while a timer
  // fires (freeglut exits if a menu is open then) or while a menu is open,
  // an entry with no current menu, a submenu or destroy naming a menu that
  // is not live.
  int menu_faults = 0;
  int full_screen_calls = 0;
  std::vector<std::pair<int, int>> reshapes;  // tk_reshape_window sizes, in order
  int screen_width = 1600;
  int screen_height = 1200;
  int shift_held = 0;  // what tk_shift_held answers
  int menu_open = 0;   // what tk_menu_in_use answers
};

extern ToolkitRecord recorded;

// Clears the record and puts the stand-in in state's toolkit; timers and
// menu choices go to state from then on.
void reset_recorder(ViewerState& state);

// Moves the fake clock on by ms, firing every timer that falls due on the way
// in time order, including timers armed by callbacks within the window.
void advance_clock(unsigned long ms);

// Timers of this kind (UiTimer) armed that have not fired yet.
int pending_timers(int timer);

// Labels of a live menu's entries, in order; empty for an unknown menu.
std::vector<std::string> menu_labels(int menu);

// The menu opened by the entry of that label in a live menu, or 0.
int submenu_of(int menu, const std::string& label);

// Chooses an entry the way a user does: from the menu on the right button,
// through the submenus named by path, the last label being the entry whose
// value goes back to ui with its menu's kind. Returns 1 when chosen, 0 when not found.
int choose_menu_entry(const std::vector<std::string>& path);
