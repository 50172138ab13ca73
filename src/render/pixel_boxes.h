// Arithmetic on boxes of pixels (PixelBox: both ends included, empty when an
// end lies before its start), shared by the relief updates and the display.
#pragma once

#include "render/renderer.h"

constexpr PixelBox kNoPixels = {1, 1, 0, 0};

inline bool box_empty(const PixelBox& b) { return b.x0 > b.x1 || b.y0 > b.y1; }

// The pixels in both boxes.
inline PixelBox box_overlap(const PixelBox& a, const PixelBox& b) {
  return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
          a.y1 < b.y1 ? a.y1 : b.y1};
}

// The smallest box holding both; an empty box adds nothing.
inline PixelBox box_around(const PixelBox& a, const PixelBox& b) {
  if (box_empty(a)) return b;
  if (box_empty(b)) return a;
  return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1,
          a.y1 > b.y1 ? a.y1 : b.y1};
}

inline bool box_same(const PixelBox& a, const PixelBox& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Whether every pixel of inner lies in outer.
inline bool box_within(const PixelBox& inner, const PixelBox& outer) {
  return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
         inner.y1 <= outer.y1;
}
