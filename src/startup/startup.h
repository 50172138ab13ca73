// Start-up shared by both programs, before any window exists: the picture
// path, the picture and every buffer and table the renderer needs; and the
// end of the process.
#pragma once

#include <cstddef>

// Fills path (kPathMax + 1 bytes) from the picture argument of the command
// line, cut to 255 characters, or, when there is none (argument is null),
// from one line of standard input after the prompt.
void read_picture_path(const char* argument, char* path);

int prepare_image(const char* path);  // 0, or -1 after a reported failure
void release_buffers();               // safe to call any number of times
void on_interrupt(int signal_number);  // ends the process at once, status 0
