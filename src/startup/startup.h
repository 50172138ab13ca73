// Start-up shared by both programs, on the console: the picture path, the
// kernel the environment asks for, the prepared picture with what the
// console has always been told about it, and the end of the process.
#pragma once

#include <cstddef>
#include <cstdio>

#include "render/renderer.h"
#include "startup/prepare.h"

// The longest picture path kept.
constexpr int kPathMax = 255;

// Fills path (kPathMax + 1 bytes) from the picture argument of the command
// line, cut to 255 characters, or, when there is none (argument is null),
// from one line of standard input after the prompt.
void read_picture_path(const char* argument, char* path);

// Selects the kernel EMBOSSA_KERNEL names, if it is set. Returns true, or
// false after saying why on standard error as "PROGRAM: ...".
bool start_kernel(const char* program);

// The picture budget in megapixels: option_megapixels when the command line
// gave one (0: it gave none), else the value of the environment variable
// when it is set (variable: its value, or null), else the default. Returns
// true, or false with the reason a value of the variable is refused.
bool choose_budget(int option_megapixels, const char* variable, int* megapixels, Failure* why);

// choose_budget with EMBOSSA_MAX_MEGAPIXELS from the environment. Returns
// true, or false after saying why on standard error as "PROGRAM: ...".
bool start_budget(const char* program, int option_megapixels, int* megapixels);

// Prepares path, takes a black relief of its size and loads the first
// palette of the cycle (moving *cursor),
// saying on the console what both programs have always said: the readers'
// reasons on standard error (each as "PROGRAM: PATH: reason", Embossa's
// own lines as they stand), the status line of describe_shown_at on status
// (the viewer's standard output, embossa-render's standard error; null:
// not said) for a picture shrunk to fit, and a palette file that can't be
// read. Returns 0, or -1 when the picture can't be used; then refusal, when
// not null, receives the reasons printed, for a dialog to show them again.
int start_picture(const char* program, const char* path, const PictureOptions& options,
                  std::FILE* status, PreparedPicture* picture, Picture* relief,
                  int* palette_cursor, Failure* refusal = nullptr);

// start_picture in two steps, so that the first can run on a thread of its
// own beside the window's toolkit starting: build_picture reads and
// prepares the picture and takes the relief, printing nothing, and returns
// true, or false with the reasons (why may hold a warning on success too);
// report_picture then says on the console what start_picture says, loads
// the palette, and returns what start_picture returns.
bool build_picture(const char* path, const PictureOptions& options, PreparedPicture* picture,
                   Picture* relief, Failure* why);
int report_picture(const char* program, const char* path, bool built, const Failure& why,
                   std::FILE* status, PreparedPicture* picture, int* palette_cursor,
                   Failure* refusal = nullptr);

// "PATH: W x H shown at 1/F, w x h" with its newline, for a picture shrunk
// to fit; empty for one shown at full size.
void describe_shown_at(const char* path, const PreparedPicture& picture, char* out,
                       std::size_t size);

// Loads palette index (-1: the next of the cycle) into palette as
// load_palette does, printing the console report when its file can't be
// read. Returns true, or false with the grey ramp in palette.
bool load_palette_reporting(const char* program, int index, int* cursor, Palette* palette,
                            int* loaded = nullptr);

