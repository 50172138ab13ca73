// The folder of the running program, from which it finds the data installed
// beside it.
#pragma once

#include <cstddef>

#include "base/failure.h"

// Writes the folder that holds the running program's file, without a
// trailing slash, into dir (size bytes). Returns true, or false with the
// reason when the kernel can't tell (errno kept) or the folder doesn't fit
// (ENAMETOOLONG).
bool program_dir(char* dir, std::size_t size, Failure* why);
