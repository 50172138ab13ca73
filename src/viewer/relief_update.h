// Keeps a relief as render_relief would leave it for the current light and
// settings, frame after frame, shading only what can have changed since
// the last frame and telling the display which bytes did change. No GL here.
#pragma once

#include "render/renderer.h"

// Changes are found in bands of this many rows: one box per band that holds
// a changed pixel, from its first to its last changed column, so that the
// boxes follow the round lit spot rather than enclose it.
constexpr int kChangeBandRows = 16;
// Room for the bands of a lit spot many times over; should more come, the
// last box grows to take them in.
constexpr int kMaxReliefChanges = 256;

// Boxes of picture pixels whose bytes in the relief one update changed;
// the bytes outside them are as they were. The boxes may overlap.
struct ReliefChanges {
  int count = 0;
  PixelBox boxes[kMaxReliefChanges];
};

// Brings the pixels of relief inside visible (the part of the picture the
// window shows) to exactly the bytes render_relief would write there for
// scene and shading, and lists where they changed; the pixels outside
// visible are left as they are. The first update, and the first after
// anything but the light changed (a setting, the palette, the window's
// height, the picture, the part shown), renders all of visible and reports
// it. After that, in light-map mode only the light's reach of the last and
// of this frame is shaded, and in damping mode, or with the light where it
// was, nothing is.
void update_relief(const ReliefScene& scene, const Shading& shading, const PixelBox& visible,
                   std::uint8_t* relief, ReliefChanges* changes);

// The whole picture of a scene, as a visible box.
PixelBox whole_scene(const ReliefScene& scene);

// Makes the next update render the whole relief. Anything that writes
// the relief other than update_relief must call it, and the display's
// textures must be filled again (start_display).
void forget_relief_updates();
