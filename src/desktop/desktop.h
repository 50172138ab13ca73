// The desktop mode's own parts (embossa --desktop): a file chooser and an
// error dialog, shown before the viewer's window exists, and the folder its
// captures go to. GTK runs only inside the dialog calls, each until its
// dialog is answered; nothing else of Embossa names GTK. Each function loads
// the desktop module (GTK's code) the first time one is called; a module
// that can't be loaded is reported on the console once, and each function
// then fails as where GTK can't open the display.
#pragma once

#include <cstddef>

// Loads the desktop module unless it is loaded, saying nothing yet: for a
// thread that loads it ahead, while the viewer starts, before any other
// function here is called.
void load_desktop_module();

// Asks for a picture in a file chooser (the desktop's own through its portal
// where one runs, GTK's otherwise), filtered to JPEG, PNG and BMP pictures.
// Returns 1 with the chosen path in path (size bytes, cut to fit), 0 when
// the user cancelled, -1 when GTK can't open the display (or isn't loaded).
int choose_picture(char* path, std::size_t size);

// Shows an error dialog, heading above text (lines of the console's report),
// and returns once it is closed. Returns 0, or -1 when GTK can't open the
// display.
int show_error_dialog(const char* heading, const char* text);

// Writes into folder (size bytes) where captures of the picture at path go:
// the picture's own folder, or, when that isn't writable, the user's
// Pictures folder, or the home folder. Folders are absolute. Returns 0, or
// -1 when none fits in size.
int choose_capture_folder(const char* path, char* folder, std::size_t size);
