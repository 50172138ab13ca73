// Frame-to-frame relief: the whole relief is rendered once, and after that
// a move of the light shades only the boxes it can reach. Outside the
// light's reach every shaded pixel takes one colour that does not depend on
// where the light is, so the pixels outside both the last and the current
// reach hold the right bytes already. Most of a reach is that dark colour
// in both frames as well, so each box is compared with what it held before
// to tell the display which pixels really changed.
#include "render/relief_update.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "render/pixel_boxes.h"

static bool operator==(const ReliefInputs& a, const ReliefInputs& b) {
  return a.scene.source == b.scene.source && a.scene.heights == b.scene.heights &&
         a.scene.light_table == b.scene.light_table && a.scene.normals == b.scene.normals &&
         a.scene.width == b.scene.width &&
         a.scene.height == b.scene.height && a.visible.x0 == b.visible.x0 &&
         a.visible.y0 == b.visible.y0 && a.visible.x1 == b.visible.x1 &&
         a.visible.y1 == b.visible.y1 && a.relief == b.relief && a.shading == b.shading &&
         a.palette == b.palette;
}

static ReliefInputs inputs_of(const ReliefScene& scene, const Shading& shading,
                              const PixelBox& visible, std::uint8_t* relief) {
  ReliefInputs in;
  in.scene = scene;
  in.visible = visible;
  in.relief = relief;
  in.shading = shading;
  in.shading.light_x = 0;
  in.shading.light_y = 0;
  std::memcpy(in.palette.data(), scene.palette, in.palette.size());
  return in;
}

// One frame's work: the scene, shading and relief it brings up to date.
struct Update {
  std::uint8_t* band_before;  // kBandBytes
  const ReliefScene& scene;
  const Shading& shading;
  std::uint8_t* relief;
  int stride;
  ReliefChanges* changes;
};

// When the list is full the last box grows to take in the new one.
static void add_change(ReliefChanges* changes, const PixelBox& box) {
  if (box_empty(box)) return;
  if (changes->count < kMaxReliefChanges) {
    changes->boxes[changes->count++] = box;
    return;
  }
  PixelBox& last_box = changes->boxes[kMaxReliefChanges - 1];
  last_box = box_around(last_box, box);
}

// The first and last byte at which two rows of n bytes differ, compared
// eight bytes at a time; 0 when they are equal.
static int differing_span(const std::uint8_t* a, const std::uint8_t* b, int n, int* first,
                          int* last_byte) {
  if (std::memcmp(a, b, static_cast<std::size_t>(n)) == 0) return 0;
  int i = 0;
  for (std::uint64_t x, y; i + 8 <= n; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (a[i] == b[i]) ++i;
  int j = n;
  for (std::uint64_t x, y; j - 8 >= i; j -= 8) {
    std::memcpy(&x, a + j - 8, 8);
    std::memcpy(&y, b + j - 8, 8);
    if (x != y) break;
  }
  while (a[j - 1] == b[j - 1]) --j;
  *first = i;
  *last_byte = j - 1;
  return 1;
}

// Shades one band of rows (x0..x1, y0..y1, whose bytes fit in band_before)
// and reports, per band of kChangeBandRows rows of the picture, the columns
// whose bytes it changed.
static void shade_band(const Update& u, const PixelBox& band) {
  const int row_bytes = 3 * (band.x1 - band.x0 + 1);
  const auto relief_row = [&u, &band](int y) {
    return u.relief + static_cast<std::size_t>(y) * u.stride + 3 * band.x0;
  };
  for (int y = band.y0; y <= band.y1; ++y)
    std::memcpy(u.band_before + static_cast<std::size_t>(y - band.y0) * row_bytes, relief_row(y),
                static_cast<std::size_t>(row_bytes));
  render_relief_box(u.scene, u.shading, band, u.relief);
  PixelBox changed = kNoPixels;
  for (int y = band.y0; y <= band.y1; ++y) {
    if (y % kChangeBandRows == 0) {
      add_change(u.changes, changed);
      changed = kNoPixels;
    }
    int first = 0, last_byte = 0;
    if (differing_span(u.band_before + static_cast<std::size_t>(y - band.y0) * row_bytes,
                       relief_row(y), row_bytes, &first, &last_byte))
      changed = box_around(changed, {band.x0 + first / 3, y, band.x0 + last_byte / 3, y});
  }
  add_change(u.changes, changed);
}

// Shades box band by band.
static void shade_box(const Update& u, const PixelBox& box) {
  if (box_empty(box)) return;
  constexpr int kBandPixels = kBandBytes / 3;
  for (int x0 = box.x0; x0 <= box.x1; x0 += kBandPixels) {
    const int x1 = box.x1 - x0 >= kBandPixels ? x0 + kBandPixels - 1 : box.x1;
    const int rows = kBandPixels / (x1 - x0 + 1);
    for (int y0 = box.y0; y0 <= box.y1; y0 += rows) {
      const int y1 = box.y1 - y0 >= rows ? y0 + rows - 1 : box.y1;
      shade_band(u, {x0, y0, x1, y1});
    }
  }
}

// Shades what lies in before but not in now, as up to four boxes: the rows
// below and above now, then the columns left and right of it.
static void shade_outside(const Update& u, const PixelBox& before, const PixelBox& now) {
  const PixelBox both = box_overlap(before, now);
  if (box_empty(both)) {
    shade_box(u, before);
    return;
  }
  shade_box(u, {before.x0, before.y0, before.x1, both.y0 - 1});
  shade_box(u, {before.x0, both.y1 + 1, before.x1, before.y1});
  shade_box(u, {before.x0, both.y0, both.x0 - 1, both.y1});
  shade_box(u, {both.x1 + 1, both.y0, before.x1, both.y1});
}

PixelBox whole_scene(const ReliefScene& scene) {
  return {0, 0, scene.width - 1, scene.height - 1};
}

static void render_visible(const Update& u, const PixelBox& visible) {
  render_relief_box(u.scene, u.shading, visible, u.relief);
  add_change(u.changes, visible);
}

void update_relief(ReliefUpdates* updates, const ReliefScene& scene, const Shading& shading,
                   const PixelBox& visible, std::uint8_t* relief, ReliefChanges* changes) {
  changes->count = 0;
  // Taken on the first update, uninitialised: a viewer that is never
  // dragged never touches its pages.
  if (!updates->band_before) updates->band_before.reset(new std::uint8_t[kBandBytes]);
  ReliefRecord& last = updates->last;
  const Update u = {updates->band_before.get(), scene, shading, relief,
                    rgb_row_stride(scene.width), changes};
  const PixelBox shown = box_overlap(visible, whole_scene(scene));
  const ReliefInputs inputs = inputs_of(scene, shading, shown, relief);
  const int whole = !last.whole || !(inputs == last.inputs);
  const int light_moved = shading.light_x != last.light_x || shading.light_y != last.light_y;
  // Light-map and normal-lit frames change with the light, within its reach.
  const int follows_light = shading.light_map || shading.normal_lit;
  PixelBox reach = last.reach;
  if (follows_light && (whole || light_moved))
    reach = box_overlap(relief_light_reach(scene, shading), shown);
  if (whole) {
    render_visible(u, shown);
  } else if (follows_light && light_moved) {
    shade_box(u, reach);
    shade_outside(u, last.reach, reach);
  }
  last.whole = 1;
  last.inputs = inputs;
  last.light_x = shading.light_x;
  last.light_y = shading.light_y;
  last.reach = reach;
}

void forget_relief_updates(ReliefUpdates* updates) { updates->last.whole = 0; }
