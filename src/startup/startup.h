// Start-up shared by both programs, before any window exists: the picture
// path, the picture and every buffer and table the renderer needs; and the
// end of the process.
#pragma once

#include <cstddef>

#include "startup/fit.h"

// Fills path (kPathMax + 1 bytes) from the picture argument of the command
// line, cut to 255 characters, or, when there is none (argument is null),
// from one line of standard input after the prompt.
void read_picture_path(const char* argument, char* path);

// Reads the picture (a JPEG picture upright unless viewer.keep_orientation is
// set) and makes every buffer and table ready: 0, or -1 after a reported
// failure. prepare_image shows the picture at full size; for a screen, a
// picture larger than the one ask_screen reports is shrunk to fit, unless
// viewer.full_size is set. The screen is asked once the picture's size is
// known, and not at all for a file that can't be read.
int prepare_image(const char* path);
int prepare_image_for_screen(const char* path, ScreenQuery ask_screen);
void release_buffers();               // safe to call any number of times
void on_interrupt(int signal_number);  // ends the process at once, status 0
