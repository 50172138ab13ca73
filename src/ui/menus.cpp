// The right-button pop-up menu tree. Its labels name what choosing an entry
// will do, so the whole tree is destroyed and built again from the state after
// the commands that can change a label. Rebuilds happen only inside the
// keyboard and menu callbacks: freeglut ends the program when a menu changes
// while one is open, which a timer could not know.
#include "ui/menus.h"

#include <array>
#include <cstdint>

#include "ui/commands.h"
#include "ui/keys_panel.h"
#include "ui/messages.h"
#include "ui/recording.h"
#include "ui/zoom.h"

// A fixed entry: a plain entry passes value to the handler, a submenu entry
// opens the menu whose handle the field holds.
struct MenuEntry {
  const char* label;
  int value;
  int ViewerState::*submenu;
};

// An on/off entry: its label depends on whether the condition holds now.
struct SwitchEntry {
  int value;
  const char* label_when;
  const char* label_otherwise;
  bool (*holds)(const ViewerState& s);
};

struct MenuChoice {
  int value;
  void (*run)(ViewerState& s);
};

static constexpr std::array<MenuEntry, 13> kMainEntries = {{
    {"Embossa", 0, nullptr},
    {"----------", 0, nullptr},
    {"Back to defaults\tD", 1, nullptr},
    {"Capture Image\t<Enter>", 2, nullptr},
    {"Save Maps\tM", 4, nullptr},
    {"Cycle Palette\t<0-9>", 3, nullptr},
    {"Toggle Parameters", 0, &ViewerState::toggles_menu},
    {"Tranceparency", 0, &ViewerState::transparency_menu},
    {"Bump Damping Factor", 0, &ViewerState::damping_menu},
    {"Output Format", 0, &ViewerState::format_menu},
    {"View", 0, &ViewerState::view_menu},
    {"Help...", 0, &ViewerState::help_menu},
    {"Quit", 10, nullptr},
}};

static constexpr std::array<MenuEntry, 2> kTransparencyEntries = {{
    {"Increase\t+", 1, nullptr},
    {"Decrease\t-", 2, nullptr},
}};

static constexpr std::array<MenuEntry, 2> kDampingEntries = {{
    {"Increase\t]", 1, nullptr},
    {"Decrease\t[", 2, nullptr},
}};

static constexpr std::array<MenuEntry, 4> kViewEntries = {{
    {"Zoom In\t<PageUp>", 1, nullptr},
    {"Zoom Out\t<PageDown>", 2, nullptr},
    {"Actual Size\t<End>", 3, nullptr},
    {"Opening View\t<Home>", 4, nullptr},
}};

static constexpr std::array<MenuEntry, 2> kQualityEntries = {{
    {"Increase by 10%", 1, nullptr},
    {"Decrease by 10%", 2, nullptr},
}};

// The quality submenu is offered only while captures are JPEG.
static constexpr std::array<MenuEntry, 1> kJpegFormatEntries = {{
    {"JPEG output quality", 0, &ViewerState::quality_menu},
}};

// One entry per capture format, offered while captures are in another one.
struct FormatEntry {
  int format;  // CaptureFormat
  const char* label;
  int value;
};

static constexpr std::array<FormatEntry, kCaptureFormatCount> kFormatEntries = {{
    {kCaptureJpeg, "Change to JPEG", 1},
    {kCaptureBmp, "Change to BMP", 2},
    {kCapturePng, "Change to PNG", 3},
}};

// One entry per recording format, offered while recordings are in the other.
static constexpr std::array<FormatEntry, kRecordFormatCount> kRecordFormatEntries = {{
    {kRecordMp4, "Record as MP4", 11},
    {kRecordWebp, "Record as WebP", 12},
}};

static constexpr std::array<SwitchEntry, 7> kToggleEntries = {{
    {1, "Window Mode\tF", "Fullscreen Mode\tF",
     [](const ViewerState& s) { return s.fullscreen != 0; }},
    {2, "Image Persistance Off\tP", "Image Persistance On\tP",
     [](const ViewerState& s) { return s.persist_image != 0; }},
    {3, "Glass Mode On\tG", "Glass Mode Off\tG",
     [](const ViewerState& s) { return s.glass_factor == kGlassOff; }},
    {4, "Light Map Disable\tL", "Light Map Enable\tL",
     [](const ViewerState& s) { return s.light_map_on != 0; }},
    {5, "Stop Recording\tR", "Start Recording\tR",
     [](const ViewerState& s) { return s.recording != 0; }},
    {6, "Normal-Lit Mode Off\tN", "Normal-Lit Mode On\tN",
     [](const ViewerState& s) { return s.normal_lit != 0; }},
    {7, "Light Through the Palette\tW", "White Light\tW",
     [](const ViewerState& s) { return s.white_light != 0; }},
}};

static constexpr std::array<SwitchEntry, 3> kHelpEntries = {{
    {1, "General Info Off\tI", "General Info On\tI",
     [](const ViewerState& s) { return s.ticker_mode == kTickerInfo; }},
    {2, "About Embossa Off\t<space>", "About Embossa On\t<space>",
     [](const ViewerState& s) { return s.ticker_mode == kTickerAbout; }},
    {3, "Help Off\tF1", "Help On\tF1",
     [](const ViewerState& s) { return s.ticker_mode == kTickerHelp; }},
}};

static constexpr std::array<MenuEntry, 1> kHelpPanelEntries = {{
    {"Keys and Mouse\tH", 4, nullptr},
}};

template <std::size_t N>
static void add_entries(const ViewerState& s, const std::array<MenuEntry, N>& entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.submenu)
      s.toolkit->add_submenu(entry.label, s.*entry.submenu);
    else
      s.toolkit->add_menu_entry(entry.label, entry.value);
  }
}

static void add_format_entries(const ViewerState& s) {
  if (s.capture_format == kCaptureJpeg) add_entries(s, kJpegFormatEntries);
  for (const FormatEntry& entry : kFormatEntries)
    if (entry.format != s.capture_format) s.toolkit->add_menu_entry(entry.label, entry.value);
  // A toolkit that records its window itself makes its own kind of video.
  if (s.toolkit->record_window) return;
  for (const FormatEntry& entry : kRecordFormatEntries)
    if (entry.format != s.record_format) s.toolkit->add_menu_entry(entry.label, entry.value);
}

template <std::size_t N>
static void add_entries(const ViewerState& s, const std::array<SwitchEntry, N>& entries) {
  for (const SwitchEntry& entry : entries)
    s.toolkit->add_menu_entry(entry.holds(s) ? entry.label_when : entry.label_otherwise,
                              entry.value);
}

// Destroys the menu held in handle, if any, and creates its successor, which
// becomes the current menu for the entries that follow.
static void renew_menu(ViewerState& s, int ViewerState::*handle, int menu) {
  if (s.*handle != 0) s.toolkit->destroy_menu(s.*handle);
  s.*handle = s.toolkit->create_menu(menu);
}

// Submenus are built before the top level that refers to them; the old top
// level goes first, before any of its submenus.
void build_menus(ViewerState& s) {
  // A key pressed while a menu is open still arrives; the rebuild waits
  // for the menu to close (build_stale_menus).
  if (s.toolkit->menu_in_use()) {
    s.menus_stale = 1;
    return;
  }
  s.menus_stale = 0;
  if (s.main_menu != 0) s.toolkit->destroy_menu(s.main_menu);
  s.main_menu = 0;
  renew_menu(s, &ViewerState::transparency_menu, kMenuTransparency);
  add_entries(s, kTransparencyEntries);
  renew_menu(s, &ViewerState::damping_menu, kMenuDamping);
  add_entries(s, kDampingEntries);
  renew_menu(s, &ViewerState::toggles_menu, kMenuToggles);
  add_entries(s, kToggleEntries);
  renew_menu(s, &ViewerState::quality_menu, kMenuQuality);
  add_entries(s, kQualityEntries);
  renew_menu(s, &ViewerState::format_menu, kMenuFormat);
  add_format_entries(s);
  renew_menu(s, &ViewerState::view_menu, kMenuView);
  add_entries(s, kViewEntries);
  renew_menu(s, &ViewerState::help_menu, kMenuHelp);
  add_entries(s, kHelpEntries);
  add_entries(s, kHelpPanelEntries);
  renew_menu(s, &ViewerState::main_menu, kMenuMain);
  add_entries(s, kMainEntries);
  // While the keys panel is shown a right click takes it down instead.
  if (s.keys_panel)
    s.toolkit->detach_menu_from_right_button();
  else
    s.toolkit->attach_menu_to_right_button();
}

void build_stale_menus(ViewerState& s) {
  if (s.menus_stale) build_menus(s);
}

template <std::size_t N>
static void run_choice(ViewerState& s, const std::array<MenuChoice, N>& choices, int value) {
  for (const MenuChoice& choice : choices) {
    if (choice.value != value) continue;
    choice.run(s);
    return;
  }
}

// The hidden message, stored with every character one code higher than it is
// shown so that it does not stand out in the program file.
static const char hidden_message[] =
    "!!!!!!!!!!Fncpttb!tbzt!ifmmp;!fbdi!qipuphsbqi!ijeft!b!sfmjfg/!Ibqqz!mjhiujoh\"";

// The trigger: the four most recent keys, oldest first, each weighted by its
// place ("embo" typed just before choosing General Info).
static constexpr std::array<int, 4> kTriggerWeights = {1, 3, 9, 27};
static constexpr int kTriggerSum = 'e' * 1 + 'm' * 3 + 'b' * 9 + 'o' * 27;

static bool hidden_trigger_matches(const ViewerState& s) {
  const std::size_t ring = s.recent_keys.size();
  int sum = 0;
  // The slot the next key goes into holds the oldest of the four.
  for (std::size_t age = 0; age < ring; ++age) {
    const std::uint8_t code = s.recent_keys[(s.key_counter + age) % ring];
    sum += kTriggerWeights[age] * static_cast<std::int8_t>(code);
  }
  return sum == kTriggerSum;
}

static void decode_hidden_message(char* out) {
  std::size_t i = 0;
  for (; hidden_message[i] != '\0'; ++i) out[i] = static_cast<char>(hidden_message[i] - 1);
  out[i] = '\0';
}

// General Info toggles the information ticker whichever text it would scroll,
// so it also stops a running information ticker when the trigger matches.
static void toggle_general_info(ViewerState& s) {
  char text[kTickerMax + 1];
  if (hidden_trigger_matches(s))
    decode_hidden_message(text);
  else
    format_info(s, text, sizeof text);
  toggle_ticker(s, text, kTickerInfo);
}

static constexpr std::array<MenuChoice, 5> kMainChoices = {{
    {1, restore_defaults},
    {2, command_capture},
    {4, command_save_maps},
    {3, [](ViewerState& s) { command_load_palette(s, -1); }},
    {10, command_quit},
}};

static constexpr std::array<MenuChoice, 7> kToggleChoices = {{
    {1, command_toggle_full_screen},
    {2, [](ViewerState& s) { command_toggle_persistence(s, persistence_menu_texts); }},
    {3, command_toggle_glass},
    {4, command_toggle_light_map},
    {5, command_toggle_recording},
    {6, command_toggle_normal_lit},
    {7, command_toggle_white_light},
}};

static constexpr std::array<MenuChoice, 2> kTransparencyChoices = {{
    {1, [](ViewerState& s) { command_step_transparency(s, 1); }},
    {2, [](ViewerState& s) { command_step_transparency(s, -1); }},
}};

static constexpr std::array<MenuChoice, 2> kDampingChoices = {{
    {1, [](ViewerState& s) { command_step_damping(s, 1); }},
    {2, [](ViewerState& s) { command_step_damping(s, -1); }},
}};

static constexpr std::array<MenuChoice, 2> kQualityChoices = {{
    {1, [](ViewerState& s) { command_step_quality(s, 1); }},
    {2, [](ViewerState& s) { command_step_quality(s, -1); }},
}};

// A zoom chosen from the menu keeps the window's centre where it is.
static void zoom_around_centre(ViewerState& s, int steps) {
  command_zoom(s, steps, s.window_width / 2, s.window_height / 2);
}

static constexpr std::array<MenuChoice, 4> kViewChoices = {{
    {1, [](ViewerState& s) { zoom_around_centre(s, 1); }},
    {2, [](ViewerState& s) { zoom_around_centre(s, -1); }},
    {3, [](ViewerState& s) { command_actual_size(s, s.window_width / 2, s.window_height / 2); }},
    {4, command_opening_view},
}};

static constexpr std::array<MenuChoice, 4> kHelpChoices = {{
    {1, toggle_general_info},
    {2, command_toggle_about},
    {3, command_toggle_help},
    {4, command_show_keys_panel},
}};

// The title and the separator (value 0) only rebuild; Quit never returns.
static void on_main_menu(ViewerState& s, int value) {
  run_choice(s, kMainChoices, value);
  build_menus(s);
}

static void on_toggles_menu(ViewerState& s, int value) {
  run_choice(s, kToggleChoices, value);
  build_menus(s);
}

// Transparency, damping and quality labels never change: no rebuild.
static void on_transparency_menu(ViewerState& s, int value) {
  run_choice(s, kTransparencyChoices, value);
}

static void on_damping_menu(ViewerState& s, int value) {
  if (s.light_map_on) {
    refuse_damping(s);
    return;
  }
  run_choice(s, kDampingChoices, value);
}

static void on_quality_menu(ViewerState& s, int value) { run_choice(s, kQualityChoices, value); }

static void on_format_menu(ViewerState& s, int value) {
  for (const FormatEntry& entry : kFormatEntries)
    if (entry.value == value) command_set_capture_format(s, entry.format);
  for (const FormatEntry& entry : kRecordFormatEntries)
    if (entry.value == value) command_set_record_format(s, entry.format);
  build_menus(s);
}

// The labels never change: no rebuild.
static void on_view_menu(ViewerState& s, int value) { run_choice(s, kViewChoices, value); }

static void on_help_menu(ViewerState& s, int value) {
  run_choice(s, kHelpChoices, value);
  build_menus(s);
}

// Each menu's handler, by UiMenu.
static void (*const kMenuHandlers[kUiMenuCount])(ViewerState& s, int value) = {
    on_main_menu,   on_toggles_menu, on_transparency_menu, on_damping_menu,
    on_format_menu, on_quality_menu, on_view_menu,         on_help_menu,
};

void on_menu(ViewerState& s, int menu, int value) {
  if (menu >= 0 && menu < kUiMenuCount) kMenuHandlers[menu](s, value);
}

bool dismiss_keys_panel(ViewerState& s) {
  if (!s.keys_panel) return false;
  s.keys_panel = 0;
  build_menus(s);
  s.toolkit->post_redisplay();
  return true;
}
