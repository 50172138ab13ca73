// Single-key commands. Every key enters the ring of recent keys and runs the
// command of its row in the key table; afterwards the menus are rebuilt so
// that their labels follow the new state. While the keys panel is shown, a
// key only takes it down.
#include "ui/keys.h"

#include <array>

#include "ui/commands.h"
#include "ui/keys_panel.h"
#include "ui/menus.h"
#include "ui/pointer.h"
#include "ui/recording.h"
#include "ui/zoom.h"

struct KeyCommand {
  unsigned char first;  // the row serves the key codes first..last
  unsigned char last;
  const char* name;     // the key as the keys panel shows it; null: listed with the row before
  const char* does;     // what it does, as the keys panel says
  void (*run)(ViewerState& s, unsigned char key);
};

// Letters appear here in lower case only: they are the same command in
// either case. A key with no row does nothing but enter the ring. The keys
// panel lists the rows in this order.
static constexpr std::array<KeyCommand, 24> kKeyCommands = {{
    {13, 13, "Enter", "capture the last relief (capture100.jpeg, \u2026)",
     [](ViewerState& s, unsigned char) { command_capture(s); }},
    {'0', '9', "0 \u2013 9", "load a palette",
     [](ViewerState& s, unsigned char key) { command_load_palette(s, key - '0'); }},
    {'+', '+', "+", "more of the source picture mixed in",
     [](ViewerState& s, unsigned char) { command_step_transparency(s, 1); }},
    {'-', '-', "-", "less of the source picture mixed in",
     [](ViewerState& s, unsigned char) { command_step_transparency(s, -1); }},
    {'l', 'l', "L", "light map on or off (off: damping mode)",
     [](ViewerState& s, unsigned char) { command_toggle_light_map(s); }},
    {'[', '[', "[", "less damping, with the light map off",
     [](ViewerState& s, unsigned char) { command_step_damping(s, -1); }},
    {']', ']', "]", "more damping, with the light map off",
     [](ViewerState& s, unsigned char) { command_step_damping(s, 1); }},
    {'g', 'g', "G", "glass mode", [](ViewerState& s, unsigned char) { command_toggle_glass(s); }},
    {'p', 'p', "P", "keep the relief on screen after a drag",
     [](ViewerState& s, unsigned char) {
       command_toggle_persistence(s, persistence_key_texts);
     }},
    {'n', 'n', "N", "normal-lit mode (lit by its normal map)",
     [](ViewerState& s, unsigned char) { command_toggle_normal_lit(s); }},
    {'w', 'w', "W", "normal-lit light white or through the palette",
     [](ViewerState& s, unsigned char) { command_toggle_white_light(s); }},
    {'(', '(', "( / )", "a lower or higher light, in normal-lit mode",
     [](ViewerState& s, unsigned char) { command_step_light_height(s, -1); }},
    {')', ')', nullptr, nullptr,
     [](ViewerState& s, unsigned char) { command_step_light_height(s, 1); }},
    {'m', 'm', "M", "save the maps (capture100_n.png, _h, _ao)",
     [](ViewerState& s, unsigned char) { command_save_maps(s); }},
    {'f', 'f', "F", "full screen",
     [](ViewerState& s, unsigned char) { command_toggle_full_screen(s); }},
    {'r', 'r', "R", "start recording drags, or stop and save it",
     [](ViewerState& s, unsigned char) { command_toggle_recording(s); }},
    {'d', 'd', "D", "back to the defaults",
     [](ViewerState& s, unsigned char) { restore_defaults(s); }},
    {'i', 'i', "I", "general information (scrolling)",
     [](ViewerState& s, unsigned char) { command_toggle_info(s); }},
    {' ', ' ', "Space", "about Embossa (scrolling)",
     [](ViewerState& s, unsigned char) { command_toggle_about(s); }},
    {'h', 'h', "H", "this list of keys and mouse actions",
     [](ViewerState& s, unsigned char) { command_show_keys_panel(s); }},
    {'?', '?', "?", "this list of keys and mouse actions",
     [](ViewerState& s, unsigned char) { command_show_keys_panel(s); }},
    {'<', '<', "< / >", "a smaller or larger light (1/2 to 16 times)",
     [](ViewerState& s, unsigned char) { command_step_light_size(s, -1); }},
    {'>', '>', nullptr, nullptr,
     [](ViewerState& s, unsigned char) { command_step_light_size(s, 1); }},
    {27, 27, "Escape", "quit", [](ViewerState& s, unsigned char) { command_quit(s); }},
}};

struct SpecialKeyCommand {
  int key;           // UiSpecialKey
  const char* name;  // as the keys panel shows it; null: listed with the row before
  const char* does;
  // The pointer at window pixel (x, y) from the bottom-left.
  void (*run)(ViewerState& s, int x, int y);
};

// Special keys neither enter the ring of recent keys nor rebuild the menus.
// The zoom's keys act around the pointer.
static constexpr std::array<SpecialKeyCommand, 9> kSpecialKeyCommands = {{
    {kUiKeyF1, "F1", "help (scrolling)",
     [](ViewerState& s, int, int) { command_toggle_help(s); }},
    {kUiKeyPageUp, "PageUp / PageDown", "zoom in or out around the pointer",
     [](ViewerState& s, int x, int y) { command_zoom(s, 1, x, y); }},
    {kUiKeyPageDown, nullptr, nullptr,
     [](ViewerState& s, int x, int y) { command_zoom(s, -1, x, y); }},
    {kUiKeyEnd, "End", "actual size (1:1) around the pointer",
     [](ViewerState& s, int x, int y) { command_actual_size(s, x, y); }},
    {kUiKeyHome, "Home", "the view the picture opened with",
     [](ViewerState& s, int, int) { command_opening_view(s); }},
    {kUiKeyLeft, "Arrow keys", "move the view by an eighth of the window",
     [](ViewerState& s, int, int) { command_pan_eighths(s, -1, 0); }},
    {kUiKeyRight, nullptr, nullptr,
     [](ViewerState& s, int, int) { command_pan_eighths(s, 1, 0); }},
    {kUiKeyUp, nullptr, nullptr, [](ViewerState& s, int, int) { command_pan_eighths(s, 0, 1); }},
    {kUiKeyDown, nullptr, nullptr,
     [](ViewerState& s, int, int) { command_pan_eighths(s, 0, -1); }},
}};

static unsigned char fold_case(unsigned char key) {
  return key >= 'A' && key <= 'Z' ? static_cast<unsigned char>(key - 'A' + 'a') : key;
}

static void remember_key(ViewerState& s, unsigned char key) {
  s.recent_keys[s.key_counter % s.recent_keys.size()] = key;
  ++s.key_counter;
}

void on_key(ViewerState& s, unsigned char key, int x, int y) {
  (void)x;
  (void)y;
  if (dismiss_keys_panel(s)) return;
  remember_key(s, key);
  const unsigned char command = fold_case(key);
  for (const KeyCommand& row : kKeyCommands) {
    if (command < row.first || command > row.last) continue;
    row.run(s, command);
    break;
  }
  build_menus(s);
}

// Any special key the window hands in takes the keys panel down, also one
// with no command (kUiKeyOther).
void on_special_key(ViewerState& s, int key, int x, int y) {
  if (key != kUiKeyNone && dismiss_keys_panel(s)) return;
  for (const SpecialKeyCommand& row : kSpecialKeyCommands) {
    if (row.key != key) continue;
    row.run(s, x, s.window_height - 1 - y);
    return;
  }
}

// A row without a name is listed with the row before it ("< / >").
std::vector<PanelLine> keys_panel_lines() {
  std::vector<PanelLine> lines;
  for (const KeyCommand& row : kKeyCommands)
    if (row.name) lines.push_back({row.name, row.does});
  for (const SpecialKeyCommand& row : kSpecialKeyCommands)
    if (row.name) lines.push_back({row.name, row.does});
  list_mouse_actions(&lines);
  return lines;
}
