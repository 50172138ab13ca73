// Frame-to-frame relief: the whole relief is rendered once, and after that
// a move of the light shades only the boxes it can reach. Outside the
// light's reach every shaded pixel takes one colour that does not depend on
// where the light is, so the pixels outside both the last and the current
// reach hold the right bytes already. Most of a reach is that dark colour
// in both frames as well, so each box is compared with what it held before
// to tell the display which pixels really changed.
#include "viewer/relief_update.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/viewer_state.h"
#include "viewer/pixel_boxes.h"

// Everything besides the light that the relief's bytes depend on. The
// tables and pictures are filled once at start-up, so their addresses and
// sizes stand for their contents.
struct ReliefInputs {
  const std::uint8_t* source_image;
  const std::uint8_t* relief_image;
  const std::uint8_t* height_map;
  const std::int32_t* light_table;
  int image_width, image_height, window_height;
  int light_map_on, glass_factor, damping, transparency;
  std::array<std::uint8_t, 3 * kPaletteEntries> palette;
};

struct ReliefRecord {
  int whole = 0;         // 1: relief_image holds the relief of inputs at the light below
  ReliefInputs inputs{};
  int light_x = 0, light_y = 0;
  PixelBox reach = kNoPixels;  // relief_light_reach at that light, in light-map mode
};

static ReliefRecord last;

// What a box held before it was shaded again, a band of rows at a time, in
// fixed storage so that a frame allocates nothing.
constexpr int kBandBytes = 1 << 20;
static std::uint8_t band_before[kBandBytes];

static ReliefInputs current_inputs() {
  ReliefInputs in;
  in.source_image = viewer.source_image;
  in.relief_image = viewer.relief_image;
  in.height_map = viewer.height_map;
  in.light_table = viewer.light_table;
  in.image_width = viewer.image_width;
  in.image_height = viewer.image_height;
  in.window_height = viewer.window_height;
  in.light_map_on = viewer.light_map_on;
  in.glass_factor = viewer.glass_factor;
  in.damping = viewer.damping;
  in.transparency = viewer.transparency;
  in.palette = viewer.palette;
  return in;
}

static int same_inputs(const ReliefInputs& a, const ReliefInputs& b) {
  return a.source_image == b.source_image && a.relief_image == b.relief_image &&
         a.height_map == b.height_map && a.light_table == b.light_table &&
         a.image_width == b.image_width && a.image_height == b.image_height &&
         a.window_height == b.window_height && a.light_map_on == b.light_map_on &&
         a.glass_factor == b.glass_factor && a.damping == b.damping &&
         a.transparency == b.transparency && a.palette == b.palette;
}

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
static void shade_band(const PixelBox& band, ReliefChanges* changes) {
  const int row_bytes = 3 * (band.x1 - band.x0 + 1);
  for (int y = band.y0; y <= band.y1; ++y)
    std::memcpy(band_before + static_cast<std::size_t>(y - band.y0) * row_bytes,
                viewer.relief_image + static_cast<std::size_t>(y) * viewer.row_stride + 3 * band.x0,
                static_cast<std::size_t>(row_bytes));
  render_relief_box(band);
  PixelBox changed = kNoPixels;
  for (int y = band.y0; y <= band.y1; ++y) {
    if (y % kChangeBandRows == 0) {
      add_change(changes, changed);
      changed = kNoPixels;
    }
    int first = 0, last_byte = 0;
    const std::uint8_t* now =
        viewer.relief_image + static_cast<std::size_t>(y) * viewer.row_stride + 3 * band.x0;
    if (differing_span(band_before + static_cast<std::size_t>(y - band.y0) * row_bytes, now,
                       row_bytes, &first, &last_byte))
      changed = box_around(changed, {band.x0 + first / 3, y, band.x0 + last_byte / 3, y});
  }
  add_change(changes, changed);
}

// Shades box band by band.
static void shade_box(const PixelBox& box, ReliefChanges* changes) {
  if (box_empty(box)) return;
  constexpr int kBandPixels = kBandBytes / 3;
  for (int x0 = box.x0; x0 <= box.x1; x0 += kBandPixels) {
    const int x1 = box.x1 - x0 >= kBandPixels ? x0 + kBandPixels - 1 : box.x1;
    const int rows = kBandPixels / (x1 - x0 + 1);
    for (int y0 = box.y0; y0 <= box.y1; y0 += rows) {
      const int y1 = box.y1 - y0 >= rows ? y0 + rows - 1 : box.y1;
      shade_band({x0, y0, x1, y1}, changes);
    }
  }
}

// Shades what lies in before but not in now, as up to four boxes: the rows
// below and above now, then the columns left and right of it.
static void shade_outside(const PixelBox& before, const PixelBox& now, ReliefChanges* changes) {
  const PixelBox both = box_overlap(before, now);
  if (box_empty(both)) {
    shade_box(before, changes);
    return;
  }
  shade_box({before.x0, before.y0, before.x1, both.y0 - 1}, changes);
  shade_box({before.x0, both.y1 + 1, before.x1, before.y1}, changes);
  shade_box({before.x0, both.y0, both.x0 - 1, both.y1}, changes);
  shade_box({both.x1 + 1, both.y0, before.x1, both.y1}, changes);
}

static void render_whole(ReliefChanges* changes) {
  render_relief();
  add_change(changes, {0, 0, viewer.image_width - 1, viewer.image_height - 1});
}

void update_relief(ReliefChanges* changes) {
  changes->count = 0;
  const ReliefInputs inputs = current_inputs();
  const int whole = !last.whole || !same_inputs(inputs, last.inputs);
  const int light_moved = viewer.light_x != last.light_x || viewer.light_y != last.light_y;
  PixelBox reach = last.reach;
  if (inputs.light_map_on && (whole || light_moved))
    reach = relief_light_reach(viewer.light_x, viewer.light_y);
  if (whole) {
    render_whole(changes);
  } else if (inputs.light_map_on && light_moved) {
    shade_box(reach, changes);
    shade_outside(last.reach, reach, changes);
  }
  last.whole = 1;
  last.inputs = inputs;
  last.light_x = viewer.light_x;
  last.light_y = viewer.light_y;
  last.reach = reach;
}

void forget_relief_updates() { last.whole = 0; }
