// Keeps a relief as render_relief would leave it for the current light and
// settings, frame after frame, shading only what can have changed since
// the last frame and telling the display which bytes did change. No GL here.
#pragma once

#include <cstdint>
#include <memory>

#include "render/renderer.h"
#include "render/pixel_boxes.h"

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

// Everything besides the light that the relief's bytes depend on. The
// tables and pictures are filled once at start-up, so their addresses and
// sizes stand for their contents; the palette changes, so it is kept.
struct ReliefInputs {
  ReliefScene scene;
  PixelBox visible = {1, 1, 0, 0};
  std::uint8_t* relief = nullptr;
  Shading shading;  // with the light at 0, 0: the light is compared apart
  Palette palette{};
};

struct ReliefRecord {
  int whole = 0;         // 1: the relief holds the relief of inputs at the light below
  ReliefInputs inputs{};
  int light_x = 0, light_y = 0;
  PixelBox reach = kNoPixels;  // relief_light_reach at that light, in light-map mode
};

// What a display remembers of its relief between updates, and where a box
// is kept while it is shaded again, so that a frame allocates nothing.
constexpr int kBandBytes = 1 << 20;
struct ReliefUpdates {
  ReliefRecord last;
  std::unique_ptr<std::uint8_t[]> band_before;  // kBandBytes, taken by the first update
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
void update_relief(ReliefUpdates* updates, const ReliefScene& scene, const Shading& shading,
                   const PixelBox& visible, std::uint8_t* relief, ReliefChanges* changes);

// The whole picture of a scene, as a visible box.
PixelBox whole_scene(const ReliefScene& scene);

// Makes the next update render the whole relief. Anything that writes
// the relief other than update_relief must call it, and the display's
// textures must be filled again (start_display).
void forget_relief_updates(ReliefUpdates* updates);
