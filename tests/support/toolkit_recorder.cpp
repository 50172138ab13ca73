// The recording toolkit stand-in: see toolkit_recorder.h.
#include "support/toolkit_recorder.h"

#include <algorithm>

#include "ui/menus.h"
#include "ui/timers.h"

// The one record that the callbacks below write to and tests read; reset_recorder must give it a
// state before timers or menu choices are delivered.
ToolkitRecord recorded;

// Each call that changes menus comes through here first. The fault is only counted and the change
// still goes ahead, so a test has to check menu_faults.
static void note_menu_change() {
  if (recorded.firing_timer || recorded.menu_open) ++recorded.menu_faults;
}

static void record_start_timer(unsigned int milliseconds, int kind, int value) {
  PendingTimer timer;
  timer.due_ms = recorded.now_ms + milliseconds;
  // The running count doubles as a sequence number, which settles the order of timers due at the
  // same time.
  timer.order = recorded.timers_armed++;
  timer.timer = kind;
  timer.value = value;
  recorded.timers.push_back(timer);
}

static int record_elapsed_ms() { return static_cast<int>(recorded.now_ms); }

static void record_post_redisplay() { ++recorded.redisplays; }

static int record_create_menu(int kind) {
  note_menu_change();
  const int id = recorded.next_menu_id++;
  recorded.menus[id].kind = kind;
  // A new menu becomes the current one, so entries added next go to it.
  recorded.current_menu = id;
  ++recorded.menus_created;
  return id;
}

static void record_add_menu_entry(const char* label, int value) {
  note_menu_change();
  auto menu = recorded.menus.find(recorded.current_menu);
  if (menu == recorded.menus.end()) {
    ++recorded.menu_faults;
    return;
  }
  menu->second.entries.push_back(RecordedEntry{label, value, 0});
}

static void record_add_submenu(const char* label, int submenu) {
  note_menu_change();
  auto menu = recorded.menus.find(recorded.current_menu);
  // The submenu must already be live, so a menu tree is built from the leaves up.
  if (menu == recorded.menus.end() || recorded.menus.count(submenu) == 0) {
    ++recorded.menu_faults;
    return;
  }
  menu->second.entries.push_back(RecordedEntry{label, 0, submenu});
}

static void record_destroy_menu(int menu) {
  note_menu_change();
  // Destroying an unknown id counts as a fault and leaves the rest of the record alone.
  if (recorded.menus.erase(menu) == 0) {
    ++recorded.menu_faults;
    return;
  }
  recorded.destroyed_menus.push_back(menu);
  // Ids of destroyed menus are not left as current or attached; 0 stands for none. Submenu entries
  // in other menus that name this id are not removed.
  if (recorded.current_menu == menu) recorded.current_menu = 0;
  if (recorded.attached_menu == menu) recorded.attached_menu = 0;
}

static void record_attach_menu_to_right_button() {
  note_menu_change();
  if (recorded.menus.count(recorded.current_menu) == 0) {
    ++recorded.menu_faults;
    return;
  }
  recorded.attached_menu = recorded.current_menu;
}

static void record_detach_menu_from_right_button() {
  note_menu_change();
  recorded.attached_menu = 0;
}

static void record_full_screen() { ++recorded.full_screen_calls; }

static void record_reshape_window(int width, int height) {
  recorded.reshapes.emplace_back(width, height);
}

static int record_screen_width() { return recorded.screen_width; }

static int record_screen_height() { return recorded.screen_height; }

// The initializers are positional, so their order must follow the members of Toolkit.
static const Toolkit kRecorderToolkit = {
    record_start_timer,
    record_elapsed_ms,
    record_post_redisplay,
    record_create_menu,
    record_add_menu_entry,
    record_add_submenu,
    record_destroy_menu,
    record_attach_menu_to_right_button,
    record_detach_menu_from_right_button,
    record_full_screen,
    record_reshape_window,
    record_screen_width,
    record_screen_height,
    [] { return recorded.shift_held; },
    [] { return recorded.menu_open; },
    nullptr,
    nullptr,
};

void reset_recorder(ViewerState& state) {
  // The whole record is replaced, so the state pointer has to be set after this.
  recorded = ToolkitRecord{};
  recorded.state = &state;
  state.toolkit = &kRecorderToolkit;
}

static bool fires_before(const PendingTimer& a, const PendingTimer& b) {
  if (a.due_ms != b.due_ms) return a.due_ms < b.due_ms;
  return a.order < b.order;
}

// Fires the earliest due timer, again and again, until none falls within the window. With the
// clock at 0, a 40 ms timer that re-arms itself fires at 40 and 80 during advance_clock(100),
// leaving one due at 120 and the clock at 100.
void advance_clock(unsigned long ms) {
  const unsigned long until = recorded.now_ms + ms;
  for (;;) {
    auto next = std::min_element(recorded.timers.begin(), recorded.timers.end(), fires_before);
    if (next == recorded.timers.end() || next->due_ms > until) break;
    // Copied and erased before the callback, which may arm timers and so reallocate the vector.
    const PendingTimer timer = *next;
    recorded.timers.erase(next);
    // The callback sees the timer's own due time, so delays it arms count from there and not from
    // the end of the window.
    recorded.now_ms = timer.due_ms;
    recorded.firing_timer = 1;
    on_timer(*recorded.state, timer.timer, timer.value);
    recorded.firing_timer = 0;
  }
  recorded.now_ms = until;
}

int pending_timers(int kind) {
  return static_cast<int>(std::count_if(
      recorded.timers.begin(), recorded.timers.end(),
      [kind](const PendingTimer& timer) { return timer.timer == kind; }));
}

std::vector<std::string> menu_labels(int menu) {
  std::vector<std::string> labels;
  auto found = recorded.menus.find(menu);
  if (found == recorded.menus.end()) return labels;
  for (const RecordedEntry& entry : found->second.entries) labels.push_back(entry.label);
  return labels;
}

// The first entry with the label wins when labels repeat. The pointer lasts only until its menu is
// changed or destroyed.
static const RecordedEntry* find_entry(int menu, const std::string& label) {
  auto found = recorded.menus.find(menu);
  if (found == recorded.menus.end()) return nullptr;
  for (const RecordedEntry& entry : found->second.entries)
    if (entry.label == label) return &entry;
  return nullptr;
}

int submenu_of(int menu, const std::string& label) {
  const RecordedEntry* entry = find_entry(menu, label);
  return entry ? entry->submenu : 0;
}

// Each label but the last must open a submenu. With nothing attached, the menu is 0 and the lookup
// finds no entry.
int choose_menu_entry(const std::vector<std::string>& path) {
  if (path.empty()) return 0;
  int menu = recorded.attached_menu;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    menu = submenu_of(menu, path[i]);
    if (menu == 0) return 0;
  }
  const RecordedEntry* entry = find_entry(menu, path.back());
  // A path that ends on a submenu entry chooses nothing, as such an entry has no value to hand on.
  if (!entry || entry->submenu != 0) return 0;
  // The handler may rebuild the tree and so destroy this very entry.
  const int kind = recorded.menus[menu].kind;
  const int value = entry->value;
  on_menu(*recorded.state, kind, value);
  return 1;
}
