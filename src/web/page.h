// The page's C++ side: a picture the browser decoded, prepared as the
// desktop prepares a picture it read, and its relief rendered for a light
// position, both handed back as RGBA rows for a canvas. The page's script
// calls these through the module's exports; nothing else does.
#pragma once

#include <cstdint>

extern "C" {

// A block of size bytes in the module's memory for the script to fill (a
// picture's pixels, a palette file), or null; released with page_free.
std::uint8_t* page_alloc(int size);
void page_free(std::uint8_t* block);

// Takes width x height pixels of `components` bytes (3: RGB, 4: RGBA, alpha
// laid over black as the PNG reader does), top row first as a canvas holds
// them, and builds the height map and light table. Returns 1, or 0 with the
// reason in page_failure(); the picture shown before stays.
int page_open(const std::uint8_t* pixels, int width, int height, int components);

// Takes a BMP file's bytes (size of them) and reads them with the desktop's
// BMP reader, within the desktop's default picture budget, then prepares
// the picture as page_open does. Returns 1, or 0 with the reader's reason
// in page_failure(); the picture shown before stays.
int page_open_bmp(const std::uint8_t* bytes, int size);

// Records the desktop's reason for a file no reader takes, for a file the
// browser couldn't decode either.
void page_not_a_picture();

// Takes a palette file's bytes as the desktop reads them; with size 0 (no
// file), the grey ramp the desktop falls back on.
void page_set_palette(const std::uint8_t* bytes, int size);

// The picture as the canvas shows it before any press, or the relief lit
// at (light_x, light_y) pixels from the bottom-left: width * height RGBA
// pixels, top row first, owned by the page until the next call. Null
// before a picture is open.
const std::uint8_t* page_picture_rgba();
const std::uint8_t* page_relief_rgba(int light_x, int light_y);

int page_width();
int page_height();
// Why the last page_open or page_open_bmp failed, one reason a line.
const char* page_failure();
// The same failure as the desktop prints it for the file named file (a
// NUL-terminated UTF-8 name): "embossa: FILE: reason", a line a reason, with
// no newline after the last.
const char* page_failure_text(const char* file);
}
