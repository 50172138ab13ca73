// make_maps_picture PICTURE OUTPUT.png: the normal, height and AO maps of
// PICTURE shrunk by 2, made as embossa-render --scale 1/2 --map makes them
// at its defaults, side by side on white, each with a gap: the README's
// picture of the maps, small enough for it.
#include <cstdio>
#include <cstring>
#include <utility>

#include "imageio/png_io.h"
#include "render/maps.h"
#include "startup/prepare.h"

constexpr int kGap = 8;  // white pixels between and around the maps

// An 8-bit map's pixel as RGB: grey as three equal channels; 16-bit
// samples by their high byte.
static void map_pixel(const SampleImage& map, int x, int y, std::uint8_t* out) {
  const int bytes = map.bit_depth / 8;
  const std::uint8_t* p = map.row(y) + static_cast<std::size_t>(x) * map.channels * bytes;
  const int high = bytes == 2 ? 1 : 0;  // the machine's order: little-endian here
  for (int c = 0; c < 3; ++c) out[c] = p[(map.channels >= 3 ? c : 0) * bytes + high];
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_maps_picture PICTURE OUTPUT.png\n");
    return 2;
  }
  PreparedPicture picture;
  Failure why;
  PictureOptions options;
  options.shrink = 2;
  if (!prepare_picture(argv[1], options, &picture, &why)) {
    print_failure(stderr, "make_maps_picture", argv[1], why);
    return 1;
  }
  const int w = picture.source.width, h = picture.source.height;
  Picture sheet;
  if (!allocate_picture(3 * w + 4 * kGap, h + 2 * kGap, 3, &sheet, &why)) return 1;
  for (int y = 0; y < sheet.height; ++y) std::memset(sheet.row(y), 255, sheet.row_bytes());
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    SampleImage map;
    if (!make_map(static_cast<MapKind>(kind), map_source(picture), MapSettings{}, 2, &map, &why))
      return 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        map_pixel(map, x, y, sheet.row(y + kGap) + 3 * (kGap + kind * (w + kGap) + x));
  }
  if (!write_png(argv[2], sheet, &why)) {
    print_failure(stderr, "make_maps_picture", argv[2], why);
    return 1;
  }
  return 0;
}
