// Writing a file so that it is either complete or not there: what every
// picture writer does around its own encoding.
#pragma once

#include <cstdio>

#include "base/failure.h"

// Writes into the open file, returning true, or false with the reason.
using FileFiller = bool (*)(std::FILE* file, const void* what, Failure* why);

// Creates (or truncates) path, has fill write into it and checks that every
// byte reached the file, closing included. On any failure the reason names
// the step ("can't create the file: ...", "can't write the file: ...") and a
// regular file that was not completed is removed; a device or pipe named as
// the output is never removed.
bool write_file_safely(const char* path, FileFiller fill, const void* what, Failure* why);
