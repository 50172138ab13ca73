// Start-up before any window exists, and the end of the process.
#pragma once

#include <cstddef>

int viewer_main(int argc, char** argv);  // the whole embossa program

// Fills path (kPathMax + 1 bytes) from the first argument, cut to 255
// characters, or from one line of standard input after the prompt.
void read_picture_path(int argc, char** argv, char* path);

int prepare_image(const char* path);  // 0, or -1 after a reported failure
void release_buffers();               // safe to call any number of times
void on_interrupt(int signal_number);
void restore_defaults();
