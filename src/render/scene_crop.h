// A part of a scene made into a scene of its own, so that a window's view of
// a large picture can be rendered frame after frame at the cost of the view:
// a recording of the view at 1:1 renders a window's worth of pixels a frame,
// not the 24 million of a camera's photo. The crop owns copies of the pixels
// it needs, so the picture it came from may go while it is rendered.
#pragma once

#include "base/failure.h"
#include "base/picture.h"
#include "render/renderer.h"

// The crop's scene holds the box's shaded rows, one row and one column more
// on every side: the neighbours the slopes read. Its light table is a copy;
// the palette is each frame's.
struct SceneCrop {
  PixelBox box{0, 0, -1, -1};  // the part of the picture, as asked for
  int picture_height = 0;      // rows of the picture it came from
  int first_row = 1;           // the picture's row at the crop scene's row 1
  Picture source;
  OwnedBlock<std::uint8_t> heights;
  OwnedBlock<std::int32_t> light_table;
  OwnedBlock<std::uint8_t> normals;  // null when the scene has none
  ReliefScene scene;           // borrows the four above
};

// Copies what rendering box of scene needs. box must lie inside the
// picture. Returns true, or false with the reason (memory).
bool crop_scene(const ReliefScene& scene, const PixelBox& box, SceneCrop* crop, Failure* why);

// The shading that renders the crop's scene as shading renders the
// picture's pixels inside the box.
Shading crop_shading(const SceneCrop& crop, const Shading& shading);

// Fills view with the box's pixels of a relief the crop's scene was
// rendered into (its unshaded rows black, as the frame pipeline leaves
// them), each drawn as magnify x magnify pixels from view's bottom-left
// corner: what a window shows of the picture's relief. view may be smaller
// than the magnified box, as a window cuts its top and right; the picture's
// rows that are never shaded are black.
void copy_crop_view(const SceneCrop& crop, const std::uint8_t* relief, int magnify,
                    Picture* view);
