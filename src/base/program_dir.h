// The folder of the running program, from which it finds the data installed
// beside it.
#pragma once

#include <cstddef>

// Writes the folder that holds the running program's file, without a
// trailing slash, into dir (size bytes). Returns 0, or -1 when the kernel
// can't tell or the folder doesn't fit.
int program_dir(char* dir, std::size_t size);
