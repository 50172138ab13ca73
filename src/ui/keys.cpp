// Single-key commands. Every key enters the ring of recent keys and runs the
// command of its row in the key table; afterwards the menus are rebuilt so
// that their labels follow the new state.
#include "ui/keys.h"

#include <array>

#include "ui/commands.h"
#include "ui/menus.h"
#include "ui/recording.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"

struct KeyCommand {
  unsigned char first;  // the row serves the key codes first..last
  unsigned char last;
  void (*run)(unsigned char key);
};

// Letters appear here in lower case only: they are the same command in
// either case. A key with no row does nothing but enter the ring.
static constexpr std::array<KeyCommand, 17> kKeyCommands = {{
    {13, 13, [](unsigned char) { command_capture(); }},  // Enter
    {27, 27, [](unsigned char) { command_quit(); }},     // Escape
    {' ', ' ', [](unsigned char) { command_toggle_about(); }},
    {'+', '+', [](unsigned char) { command_step_transparency(1); }},
    {'-', '-', [](unsigned char) { command_step_transparency(-1); }},
    {'0', '9', [](unsigned char key) { command_load_palette(key - '0'); }},
    {'d', 'd', [](unsigned char) { restore_defaults(); }},
    {'f', 'f', [](unsigned char) { command_toggle_full_screen(); }},
    {'g', 'g', [](unsigned char) { command_toggle_glass(); }},
    {'i', 'i', [](unsigned char) { command_toggle_info(); }},
    {'l', 'l', [](unsigned char) { command_toggle_light_map(); }},
    {'p', 'p', [](unsigned char) { command_toggle_persistence(persistence_key_texts); }},
    {'r', 'r', [](unsigned char) { command_toggle_recording(); }},
    {'[', '[', [](unsigned char) { command_step_damping(-1); }},
    {']', ']', [](unsigned char) { command_step_damping(1); }},
    {'<', '<', [](unsigned char) { command_step_light_size(-1); }},
    {'>', '>', [](unsigned char) { command_step_light_size(1); }},
}};

static unsigned char fold_case(unsigned char key) {
  return key >= 'A' && key <= 'Z' ? static_cast<unsigned char>(key - 'A' + 'a') : key;
}

static void remember_key(unsigned char key) {
  viewer.recent_keys[viewer.key_counter % viewer.recent_keys.size()] = key;
  ++viewer.key_counter;
}

void on_key(unsigned char key, int x, int y) {
  (void)x;
  (void)y;
  remember_key(key);
  const unsigned char command = fold_case(key);
  for (const KeyCommand& row : kKeyCommands) {
    if (command < row.first || command > row.last) continue;
    row.run(command);
    break;
  }
  build_menus();
}

// The zoom's keys act around the pointer: (x, y) from the window's top.
void on_special_key(int key, int x, int y) {
  const int from_bottom = viewer.window_height - 1 - y;
  switch (key) {
    case kUiKeyF1:  // it neither enters the ring of recent keys nor rebuilds the menus
      return command_toggle_help();
    case kUiKeyPageUp: return command_zoom(1, x, from_bottom);
    case kUiKeyPageDown: return command_zoom(-1, x, from_bottom);
    case kUiKeyEnd: return command_actual_size(x, from_bottom);
    case kUiKeyHome: return command_opening_view();
    case kUiKeyLeft: return command_pan_eighths(-1, 0);
    case kUiKeyRight: return command_pan_eighths(1, 0);
    case kUiKeyUp: return command_pan_eighths(0, 1);
    case kUiKeyDown: return command_pan_eighths(0, -1);
    default: return;
  }
}
