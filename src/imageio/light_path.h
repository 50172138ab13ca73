// Light paths: the light positions of an animation, one frame each. They are
// read from and written to path files (one "x,y" line per position, the
// format a recorded drag is saved in), or made from a line or circle shape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/settings.h"

// Positions are window pixels from the bottom-left corner, as light_x and
// light_y are; they may lie outside the picture, up to kLightCoordinateLimit
// either way. A path holds one position per frame, so no more positions
// than an animation has frames.
constexpr int kLightPathMaxPoints = kFramesRange.high;

struct LightPoint {
  int x;
  int y;
};

// A growing list of positions, taken with malloc; zero-initialised it is an
// empty path. free_light_path releases it and leaves it empty again.
struct LightPath {
  LightPoint* points = nullptr;
  int count = 0;
  int capacity = 0;
  // Where the viewer recorded it: the picture shown at 1/shown_at of its
  // full size in a window window_height pixels high (0: not said). A path
  // file says so in a comment line at its top.
  int shown_at = 1;
  int window_height = 0;
};

// Appends a position. Returns 1, or 0 when the path is full
// (kLightPathMaxPoints), the position lies beyond kLightCoordinateLimit or
// memory runs out; the path is unchanged then.
int append_light_point(LightPath* path, int x, int y);
void free_light_path(LightPath* path);

// Reads a path file into path, which must be empty. Each line holds two whole
// numbers (base/whole_number.h) separated by a comma, with spaces or tabs
// allowed around each and "\r\n" line ends accepted; blank lines are skipped. Returns true with at
// least one position, or false with path left empty and the reason: the
// system's error for a file that can't be read (or memory), else the line
// that is wrong ("line 3 is not two whole numbers X,Y").
bool read_light_path(const char* file, LightPath* path, Failure* why);
bool read_light_path_memory(const std::uint8_t* bytes, std::size_t size, LightPath* path,
                            Failure* why);

// Writes path as a path file: the comment of shown_at and window_height for
// a path recorded on a picture shown shrunk, then "x,y\n" per position. Returns true, or false with the
// reason and no file left behind.
bool write_light_path(const char* file, const LightPath& path, Failure* why);

// The shapes fill an empty path with count positions (1..kLightPathMaxPoints)
// rounded to the nearest pixel, halves away from zero. Each returns 1, or 0
// when count is out of range, a position would lie beyond
// kLightCoordinateLimit or memory runs out (the path is left empty then).

// From `from` to `to`, both included, evenly spaced; count 1 gives `from`.
int line_light_path(LightPoint from, LightPoint to, int count, LightPath* path);

// count positions evenly spaced around the circle, starting at angle 0 (the
// point radius pixels right of the centre) and turning counter-clockwise (up
// first, as y counts up). The start is not repeated at the end, so a looping
// animation has no doubled frame.
int circle_light_path(LightPoint centre, int radius, int count, LightPath* path);
