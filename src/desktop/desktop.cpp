// The desktop mode's dialogs and captures' folder, through the desktop
// module, loaded the first time one is needed: GTK's libraries are loaded
// only by a start in desktop mode. Without the module the desktop mode goes
// on as where GTK can't open the display: the console asks and reports.
#include "desktop/desktop.h"

#include <cstdio>

#include "base/failure.h"
#include "base/module.h"
#include "desktop/desktop_module.h"

static bool tried = false;
static const DesktopFunctions* table = nullptr;
static Failure load_failure;  // why the module couldn't be loaded

void load_desktop_module() {
  if (tried) return;
  tried = true;
  table = static_cast<const DesktopFunctions*>(
      load_module(EMBOSSA_DESKTOP_MODULE, kDesktopModuleEntry, &load_failure));
  if (!table) fail(&load_failure, "the desktop mode goes on without its dialogs");
}

// Loaded once; a module that can't be loaded is reported on the console
// when it is first needed, once, and every function then fails.
static const DesktopFunctions* desktop_module() {
  load_desktop_module();
  static bool reported = false;
  if (!reported) print_failure(stderr, "embossa", nullptr, load_failure);
  reported = true;
  return table;
}

int choose_picture(char* path, std::size_t size) {
  const DesktopFunctions* desktop = desktop_module();
  return desktop ? desktop->choose_picture(path, size) : -1;
}

int show_error_dialog(const char* heading, const char* text) {
  const DesktopFunctions* desktop = desktop_module();
  return desktop ? desktop->show_error_dialog(heading, text) : -1;
}

int choose_capture_folder(const char* path, char* folder, std::size_t size) {
  const DesktopFunctions* desktop = desktop_module();
  return desktop ? desktop->choose_capture_folder(path, folder, size) : -1;
}
