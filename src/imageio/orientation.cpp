// The EXIF Orientation tag through libexif, and the byte arithmetic that
// puts a stored scanline where it belongs in the upright picture, so that no
// second picture-sized buffer is needed to turn a photo.
#include "imageio/orientation.h"

#include <climits>
#include <cstring>

#include <libexif/exif-data.h>

#include "base/rgb_image.h"

static const unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

static int orientation_of_entry(const ExifEntry* entry, ExifByteOrder order) {
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1)
    return kOrientationUpright;
  if (!entry->data || entry->size < 2) return kOrientationUpright;
  const int value = exif_get_short(entry->data, order);
  return value >= kOrientationUpright && value <= kOrientationLast ? value : kOrientationUpright;
}

int exif_orientation(const std::uint8_t* app1, std::size_t size) {
  if (size < sizeof kExifHeader || size > UINT_MAX) return 0;
  if (std::memcmp(app1, kExifHeader, sizeof kExifHeader) != 0) return 0;
  ExifData* data = exif_data_new();
  if (!data) return kOrientationUpright;
  // The tags as the camera wrote them: repairing them to the standard could
  // add an Orientation entry of its own.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data, app1, static_cast<unsigned int>(size));
  // IFD 0 describes the main picture; IFD 1 describes the thumbnail.
  const int value = orientation_of_entry(
      exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION),
      exif_data_get_byte_order(data));
  exif_data_unref(data);
  return value;
}

// How each orientation takes a stored pixel (x, y) to the upright (u, v),
// both counted from the top-left corner: first (u, v) = (x, y), or (y, x)
// when the sides swap; then u and v run from the far side where mirrored.
struct OrientationRow {
  int swap_sides;
  int mirror_u;
  int mirror_v;
};

static const OrientationRow kOrientations[kOrientationLast + 1] = {
    {0, 0, 0},  // 0: not an orientation, taken as 1
    {0, 0, 0},  // 1: stored upright
    {0, 1, 0},  // 2: mirrored left to right
    {0, 1, 1},  // 3: half a turn
    {0, 0, 1},  // 4: mirrored top to bottom
    {1, 0, 0},  // 5: rows stored as columns, the top row as the left column
    {1, 1, 0},  // 6: a quarter turn clockwise makes it upright
    {1, 1, 1},  // 7: rows stored as columns, the top row as the right column reversed
    {1, 0, 1},  // 8: a quarter turn counter-clockwise makes it upright
};

int orientation_swaps_sides(int orientation) {
  if (orientation < kOrientationUpright || orientation > kOrientationLast) return 0;
  return kOrientations[orientation].swap_sides;
}

UprightPlacement upright_placement(int orientation, int stored_width, int stored_height,
                                   int components) {
  if (orientation < kOrientationUpright || orientation > kOrientationLast)
    orientation = kOrientationUpright;
  const OrientationRow& row = kOrientations[orientation];
  UprightPlacement place;
  place.width = row.swap_sides ? stored_height : stored_width;
  place.height = row.swap_sides ? stored_width : stored_height;
  place.stored_width = stored_width;
  place.components = components;
  place.row_bytes = static_cast<int>(padded_row_bytes(1LL * components * place.width));
  // Buffer rows run bottom first: the upright row v sits in buffer row
  // height - 1 - v, so an unmirrored v steps down through the buffer.
  const std::ptrdiff_t u_step = row.mirror_u ? -components : components;
  const std::ptrdiff_t v_step = row.mirror_v ? place.row_bytes : -place.row_bytes;
  const std::ptrdiff_t first_u = row.mirror_u ? place.width - 1 : 0;
  const std::ptrdiff_t first_row = row.mirror_v ? 0 : place.height - 1;
  place.origin = first_row * place.row_bytes + first_u * components;
  place.step_x = row.swap_sides ? v_step : u_step;
  place.step_y = row.swap_sides ? u_step : v_step;
  return place;
}

// One pixel of n bytes; the usual 3 without a call.
static inline void copy_pixel(std::uint8_t* to, const std::uint8_t* from, int n) {
  if (n == 3) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    return;
  }
  std::memcpy(to, from, static_cast<std::size_t>(n));
}

// A scanline stays a row: copied whole, or pixel by pixel when mirrored.
static void place_row(const UprightPlacement& place, int y, const std::uint8_t* scanline,
                      std::uint8_t* upright) {
  std::uint8_t* to = upright + place.origin + y * place.step_y;
  const int n = place.components;
  if (place.step_x == n) {
    std::memcpy(to, scanline, static_cast<std::size_t>(place.stored_width) * n);
    return;
  }
  for (int x = 0; x < place.stored_width; ++x, to += place.step_x, scanline += n)
    copy_pixel(to, scanline, n);
}

void place_scanlines(const UprightPlacement& place, int first_y, int count,
                     const std::uint8_t* const* scanlines, std::uint8_t* upright) {
  const int n = place.components;
  if (place.step_x == n || place.step_x == -n) {
    for (int r = 0; r < count; ++r) place_row(place, first_y + r, scanlines[r], upright);
    return;
  }
  // Column x of the band lands in one upright row, its pixels side by side.
  std::uint8_t* column = upright + place.origin + first_y * place.step_y;
  for (int x = 0; x < place.stored_width; ++x, column += place.step_x) {
    std::uint8_t* to = column;
    for (int r = 0; r < count; ++r, to += place.step_y) copy_pixel(to, scanlines[r] + x * n, n);
  }
}
