// Loadable modules: the parts of the programs that pull in large libraries
// (GTK for the desktop mode's dialogs, FFmpeg for MP4 videos) live in files
// of their own, loaded the first time they are needed, so that a start that
// needs neither doesn't spend its time loading those libraries.
#pragma once

#include "base/failure.h"

// Loads the module file (its name, such as "embossa-mp4.so") and returns the
// address of its symbol entry, the table of functions it gives. The file is
// looked for in the installed module folder, found from the running
// program's folder as the palettes are, and then beside the program, where a
// build tree keeps it. A module loaded before is not loaded again: the same
// table comes back. Returns null with the reason, which names the file and
// what the system's loader said, when the module can't be loaded or lacks
// the symbol.
const void* load_module(const char* file, const char* entry, Failure* why);
