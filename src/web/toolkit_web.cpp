// The browser's side of the toolkit port. Like GLUT, the browser hands
// these calls no pointer of ours, so the toolkit's own memory (the menus,
// the screen, the Shift key) is file-local here, as GLUT keeps its own.
#include "web/toolkit_web.h"

#include <emscripten.h>

#include <string>
#include <vector>

#include "web/json_text.h"

// Every call into the page's script goes through the module object, whose
// hooks page.js sets before any ui call.
EM_JS(void, js_start_timer, (unsigned int ms, int timer, int value), {
  setTimeout(function() { Module._page_timer(timer, value); }, ms);
});
EM_JS(void, js_post_redisplay, (), {
  if (Module.onRedisplay) Module.onRedisplay();
});
EM_JS(void, js_full_screen, (), {
  if (Module.onFullScreen) Module.onFullScreen(true);
});
EM_JS(void, js_leave_full_screen, (), {
  if (Module.onFullScreen) Module.onFullScreen(false);
});
EM_JS(void, js_record_window, (int start, const char* video), {
  if (Module.onRecord) Module.onRecord(start, video ? UTF8ToString(video) : null);
});
EM_JS(int, js_records_mp4, (), {
  return Module.recordsMp4 && Module.recordsMp4() ? 1 : 0;
});

struct WebMenuEntry {
  std::string label;
  int value = 0;
  int submenu = 0;  // a menu id for a submenu, 0 for an entry
};

struct WebMenu {
  int kind = -1;  // the UiMenu; -1 once destroyed
  std::vector<WebMenuEntry> entries;
};

struct WebToolkit {
  std::vector<WebMenu> menus;  // menu id i + 1 at index i
  int current = 0;             // the menu entries go to
  int attached = 0;            // the right button's menu
  int serial = 0;
  int shift = 0;
  int screen_width = 0, screen_height = 0;
};

static WebToolkit web;

static int elapsed_ms() { return static_cast<int>(emscripten_get_now()); }

static void start_timer(unsigned int milliseconds, int timer, int value) {
  js_start_timer(milliseconds, timer, value);
}

static WebMenu* menu_of(int id) {
  if (id < 1 || id > static_cast<int>(web.menus.size())) return nullptr;
  WebMenu* menu = &web.menus[static_cast<std::size_t>(id - 1)];
  return menu->kind < 0 ? nullptr : menu;
}

static int create_menu(int kind) {
  web.menus.push_back(WebMenu{kind, {}});
  web.current = static_cast<int>(web.menus.size());
  ++web.serial;
  return web.current;
}

static void add_menu_entry(const char* label, int value) {
  if (WebMenu* menu = menu_of(web.current)) menu->entries.push_back({label, value, 0});
  ++web.serial;
}

static void add_submenu(const char* label, int submenu) {
  if (WebMenu* menu = menu_of(web.current)) menu->entries.push_back({label, 0, submenu});
  ++web.serial;
}

static void destroy_menu(int id) {
  if (WebMenu* menu = menu_of(id)) {
    menu->kind = -1;
    menu->entries.clear();
  }
  if (web.attached == id) web.attached = 0;
  ++web.serial;
}

static void attach_menu() {
  web.attached = web.current;
  ++web.serial;
}

static void detach_menu() {
  web.attached = 0;
  ++web.serial;
}

static void full_screen() { js_full_screen(); }
// The window's only other size is the picture's: full screen left.
static void reshape_window(int, int) { js_leave_full_screen(); }
static int screen_width() { return web.screen_width; }
static int screen_height() { return web.screen_height; }
static int shift_held() { return web.shift; }
// The HTML menu is no modal loop: keys and the menus' rebuilds go on.
static int menu_in_use() { return 0; }
// The browser records the canvas: H.264 in MP4 where it can, else WebM.
static const char* window_video_extension() { return js_records_mp4() ? ".mp4" : ".webm"; }

static const Toolkit kWebToolkit = {
    start_timer,    elapsed_ms,   js_post_redisplay, create_menu, add_menu_entry,
    add_submenu,    destroy_menu, attach_menu,       detach_menu, full_screen,
    reshape_window, screen_width, screen_height,     shift_held,  menu_in_use,
    js_record_window, window_video_extension,
};

const Toolkit* web_toolkit() { return &kWebToolkit; }

int web_menu_kind(int menu) {
  const WebMenu* m = menu_of(menu);
  return m ? m->kind : -1;
}

// depth guards against a menu that holds itself.
static void append_menu(std::string* out, int id, int depth) {
  const WebMenu* menu = menu_of(id);
  *out += "{\"menu\":" + std::to_string(id) + ",\"items\":[";
  for (std::size_t i = 0; menu && i < menu->entries.size(); ++i) {
    const WebMenuEntry& entry = menu->entries[i];
    if (i) *out += ',';
    *out += "{\"label\":";
    append_json_string(out, entry.label);
    if (entry.submenu && depth < 8) {
      *out += ",\"submenu\":";
      append_menu(out, entry.submenu, depth + 1);
    } else {
      *out += ",\"value\":" + std::to_string(entry.value);
    }
    *out += '}';
  }
  *out += "]}";
}

std::string web_menu_json() {
  if (!menu_of(web.attached)) return "null";
  std::string out;
  append_menu(&out, web.attached, 0);
  return out;
}

int web_menu_serial() { return web.serial; }
void web_set_shift(int held) { web.shift = held; }

void web_set_screen(int width, int height) {
  web.screen_width = width;
  web.screen_height = height;
}
