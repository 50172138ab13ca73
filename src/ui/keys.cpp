// Single-key commands. Every key enters the ring of recent keys and runs the
// command of its row in the key table; afterwards the menus are rebuilt so
// that their labels follow the new state. While the keys panel is shown, a
// key only takes it down.
#include "ui/keys.h"

#include <array>

#include "ui/commands.h"
#include "ui/keys_panel.h"
#include "ui/menus.h"
#include "ui/recording.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"
#include "ui/zoom.h"

struct KeyCommand {
  unsigned char first;  // the row serves the key codes first..last
  unsigned char last;
  const char* name;     // the key as the keys panel shows it; null: listed with the row before
  const char* does;     // what it does, as the keys panel says
  void (*run)(unsigned char key);
};

// Letters appear here in lower case only: they are the same command in
// either case. A key with no row does nothing but enter the ring. The keys
// panel lists the rows in this order.
static constexpr std::array<KeyCommand, 19> kKeyCommands = {{
    {13, 13, "Enter", "capture the last relief (capture100.jpeg, \u2026)",
     [](unsigned char) { command_capture(); }},
    {'0', '9', "0 \u2013 9", "load a palette",
     [](unsigned char key) { command_load_palette(key - '0'); }},
    {'+', '+', "+", "more of the source picture mixed in",
     [](unsigned char) { command_step_transparency(1); }},
    {'-', '-', "-", "less of the source picture mixed in",
     [](unsigned char) { command_step_transparency(-1); }},
    {'l', 'l', "L", "light map on or off (off: damping mode)",
     [](unsigned char) { command_toggle_light_map(); }},
    {'[', '[', "[", "less damping, with the light map off",
     [](unsigned char) { command_step_damping(-1); }},
    {']', ']', "]", "more damping, with the light map off",
     [](unsigned char) { command_step_damping(1); }},
    {'g', 'g', "G", "glass mode", [](unsigned char) { command_toggle_glass(); }},
    {'p', 'p', "P", "keep the relief on screen after a drag",
     [](unsigned char) { command_toggle_persistence(persistence_key_texts); }},
    {'f', 'f', "F", "full screen", [](unsigned char) { command_toggle_full_screen(); }},
    {'r', 'r', "R", "start recording drags, or stop and save it",
     [](unsigned char) { command_toggle_recording(); }},
    {'d', 'd', "D", "back to the defaults", [](unsigned char) { restore_defaults(); }},
    {'i', 'i', "I", "general information (scrolling)",
     [](unsigned char) { command_toggle_info(); }},
    {' ', ' ', "Space", "about Embossa (scrolling)",
     [](unsigned char) { command_toggle_about(); }},
    {'h', 'h', "H", "this list of keys and mouse actions",
     [](unsigned char) { command_show_keys_panel(); }},
    {'?', '?', "?", "this list of keys and mouse actions",
     [](unsigned char) { command_show_keys_panel(); }},
    {'<', '<', "< / >", "a smaller or larger light (1/2 to 16 times)",
     [](unsigned char) { command_step_light_size(-1); }},
    {'>', '>', nullptr, nullptr, [](unsigned char) { command_step_light_size(1); }},
    {27, 27, "Escape", "quit", [](unsigned char) { command_quit(); }},
}};

struct SpecialKeyCommand {
  int key;           // UiSpecialKey
  const char* name;  // as the keys panel shows it; null: listed with the row before
  const char* does;
  void (*run)(int x, int y);  // the pointer at window pixel (x, y) from the bottom-left
};

// Special keys neither enter the ring of recent keys nor rebuild the menus.
// The zoom's keys act around the pointer.
static constexpr std::array<SpecialKeyCommand, 9> kSpecialKeyCommands = {{
    {kUiKeyF1, "F1", "help (scrolling)", [](int, int) { command_toggle_help(); }},
    {kUiKeyPageUp, "PageUp / PageDown", "zoom in or out around the pointer",
     [](int x, int y) { command_zoom(1, x, y); }},
    {kUiKeyPageDown, nullptr, nullptr, [](int x, int y) { command_zoom(-1, x, y); }},
    {kUiKeyEnd, "End", "actual size (1:1) around the pointer",
     [](int x, int y) { command_actual_size(x, y); }},
    {kUiKeyHome, "Home", "the view the picture opened with",
     [](int, int) { command_opening_view(); }},
    {kUiKeyLeft, "Arrow keys", "move the view by an eighth of the window",
     [](int, int) { command_pan_eighths(-1, 0); }},
    {kUiKeyRight, nullptr, nullptr, [](int, int) { command_pan_eighths(1, 0); }},
    {kUiKeyUp, nullptr, nullptr, [](int, int) { command_pan_eighths(0, 1); }},
    {kUiKeyDown, nullptr, nullptr, [](int, int) { command_pan_eighths(0, -1); }},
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
  if (dismiss_keys_panel()) return;
  remember_key(key);
  const unsigned char command = fold_case(key);
  for (const KeyCommand& row : kKeyCommands) {
    if (command < row.first || command > row.last) continue;
    row.run(command);
    break;
  }
  build_menus();
}

// Any special key the window hands in takes the keys panel down, also one
// with no command (kUiKeyOther).
void on_special_key(int key, int x, int y) {
  if (key != kUiKeyNone && dismiss_keys_panel()) return;
  for (const SpecialKeyCommand& row : kSpecialKeyCommands) {
    if (row.key != key) continue;
    row.run(x, viewer.window_height - 1 - y);
    return;
  }
}

// A row without a name is listed with the row before it ("< / >").
void list_keys(std::vector<PanelLine>* lines) {
  for (const KeyCommand& row : kKeyCommands)
    if (row.name) lines->push_back({row.name, row.does});
  for (const SpecialKeyCommand& row : kSpecialKeyCommands)
    if (row.name) lines->push_back({row.name, row.does});
}
