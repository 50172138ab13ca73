// Writing a file so that it is either complete or not there: what every
// picture writer does around its own encoding.
#pragma once

#include <cstdio>
#include <string>

#include "base/failure.h"

// Writes into the open file, returning true, or false with the reason.
using FileFiller = bool (*)(std::FILE* file, const void* what, Failure* why);

// Creates (or truncates) path, has fill write into it and checks that every
// byte reached the file, closing included. On any failure the reason names
// the step ("can't create the file: ...", "can't write the file: ...") and a
// regular file that was not completed is removed; a device or pipe named as
// the output is never removed.
bool write_file_safely(const char* path, FileFiller fill, const void* what, Failure* why);

// For files assembled under another name and moved into place when complete,
// so that a failure leaves nothing behind and a reader never sees half a
// file: creates a new, empty file in the folder of near (a path), named
// after it, and sets *temporary to its name.
bool create_beside(const char* near, std::string* temporary, Failure* why);

// Moves the complete file temporary to path. Without replace, a name that
// is taken by then (a file, or a link even to nothing) fails rather than
// being replaced. On failure temporary is left for the caller to remove.
bool place_file(const char* temporary, const char* path, int replace, Failure* why);

// Whether a file assembled elsewhere can be placed at path, as far as can be
// told before the work: the folder can be written and, unless replace is
// set, no file or link has the name. Returns true, or false with the reason.
bool check_destination(const char* path, int replace, Failure* why);
