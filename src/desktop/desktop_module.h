// The desktop module (embossa-desktop.so): the dialogs and the captures'
// folder of desktop.h through GTK 3, behind a table of functions that
// desktop.cpp loads the first time the desktop mode needs one. Both sides are
// built from the same tree.
#pragma once

#include <cstddef>

// Each does what the function of desktop.h of the same name does.
struct DesktopFunctions {
  int (*choose_picture)(char* path, std::size_t size);
  int (*show_error_dialog)(const char* heading, const char* text);
  int (*choose_capture_folder)(const char* path, char* folder, std::size_t size);
};

// The module's table, by the name the viewer looks it up with.
constexpr char kDesktopModuleEntry[] = "embossa_desktop_functions";
