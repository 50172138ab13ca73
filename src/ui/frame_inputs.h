// What the frame on screen is made from: the shading and the palette. Two
// frames with equal inputs of the same picture are the same picture, so
// every place that skips, redraws or records a frame compares these.
#pragma once

#include "render/palette.h"
#include "render/renderer.h"

struct FrameInputs {
  Shading shading;
  Palette palette{};
};

inline bool operator==(const FrameInputs& a, const FrameInputs& b) {
  return a.shading == b.shading && a.palette == b.palette;
}
inline bool operator!=(const FrameInputs& a, const FrameInputs& b) { return !(a == b); }
