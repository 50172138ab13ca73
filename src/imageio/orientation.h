// Camera orientation: the EXIF Orientation value that a JPEG's APP1 marker
// carries, and where each stored pixel lands when the picture is turned and
// mirrored upright, so that a reader can put every decoded scanline straight
// into its upright place.
#pragma once

#include <cstddef>
#include <cstdint>

// EXIF Orientation values run from 1 (stored upright) to 8.
constexpr int kOrientationUpright = 1;
constexpr int kOrientationLast = 8;

// The Orientation of the main picture in the bytes of an APP1 marker
// ("Exif\0\0" and the TIFF structure), read with libexif. Returns 0 when the
// bytes are not EXIF data (XMP shares the marker), and 1 when the EXIF data
// holds no Orientation or one outside 1..8.
int exif_orientation(const std::uint8_t* app1, std::size_t size);

// Whether the orientation turns the picture a quarter, so that its width and
// height swap: 5 to 8.
int orientation_swaps_sides(int orientation);

// Where the stored pixel at column x of scanline y (counted from the top of
// the stored picture) goes in the upright picture's buffer, rows bottom first
// and padded to a multiple of 4 bytes: byte origin + x * step_x + y * step_y.
struct UprightPlacement {
  int width = 0;           // upright picture, pixels
  int height = 0;
  int stored_width = 0;    // pixels of a stored scanline
  int components = 0;      // bytes a pixel
  int row_bytes = 0;       // padded row of the upright buffer
  std::ptrdiff_t origin = 0;
  std::ptrdiff_t step_x = 0;
  std::ptrdiff_t step_y = 0;
};

// The placement for a stored picture of stored_width x stored_height pixels
// of components bytes under orientation 1..8 (anything else counts as 1).
// Orientations 5 to 8 swap width and height. The caller has checked that
// the picture fits (rgb_image.h).
UprightPlacement upright_placement(int orientation, int stored_width, int stored_height,
                                   int components);

// Copies `count` stored scanlines, from scanline first_y on (stored_width
// pixels each), to their upright places. For a quarter turn a band of
// scanlines becomes a band of columns, written a short run per row rather
// than a pixel per row.
void place_scanlines(const UprightPlacement& place, int first_y, int count,
                     const std::uint8_t* const* scanlines, std::uint8_t* upright);
