// Writes Embossa's icon: the relief of the sample scene, lit from the upper
// left through one of the palettes, with rounded corners, as a PNG file.
// Palettes are read from the working directory's palette/.
//
//   make_icon SIZE OUTPUT.png
#include <csetjmp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <png.h>

#include "base/rgb_image.h"
#include "render/height_map.h"
#include "render/palette.h"
#include "render/renderer.h"
#include "sample_scene.h"

// The relief is rendered at this size, where the light spot (a radius of 256
// pixels) covers most of it, then averaged down to the icon's size.
constexpr int kRenderSize = 512;
constexpr int kIconPalette = 7;  // sunshine: warm, and clear at small sizes
constexpr int kMaxSize = kRenderSize;

// Renders the relief of the sample scene at width x width, without its
// unshaded one-pixel rim, into relief. 0, or -1 on failure.
static int render_scene_relief(int width, Picture* relief) {
  const int full = width + 2;
  PreparedPicture scene;
  if (!allocate_picture(full, full, 3, &scene.source, nullptr) ||
      !allocate_picture(full, full, 3, relief, nullptr))
    return -1;
  clear_picture(relief);
  draw_sample_scene(full, full, scene.source.pixels.get());
  if (!build_height_map(scene.source, &scene.heights, nullptr) ||
      !build_light_table(&scene.light_table, nullptr) ||
      !read_palette(kIconPalette, &scene.palette, nullptr))
    return -1;
  Shading shading;
  shading.window_height = full;
  shading.light_x = full * 2 / 5;
  shading.light_y = full * 3 / 5;
  render_relief(relief_scene(scene), shading, relief->pixels.get());
  return 0;
}

// Coverage 0..1 of the pixel at (x, y) by a square of side size whose
// corners are rounded with radius r, from the distance to the corner's arc.
static double rounded_square_coverage(int x, int y, int size, double r) {
  const double cx = std::fmin(std::fmax(x + 0.5, r), size - r);
  const double cy = std::fmin(std::fmax(y + 0.5, r), size - r);
  const double outside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r;
  return std::fmin(1.0, std::fmax(0.0, 0.5 - outside));
}

// Channel c of the relief pixel at (x, y) of the shaded square, y counted
// down from the top.
static int relief_at(const Picture& relief, int x, int y, int c) {
  const int row = relief.height - 2 - y;  // bottom row first, past the rim
  return relief.row(row)[3 * (x + 1) + c];
}

// Mean of channel c over the relief pixels that icon pixel (x, y) covers.
static std::uint8_t box_mean(const Picture& relief, int x, int y, int c, int size) {
  const int x0 = x * kRenderSize / size, x1 = (x + 1) * kRenderSize / size;
  const int y0 = y * kRenderSize / size, y1 = (y + 1) * kRenderSize / size;
  int sum = 0;
  for (int v = y0; v < y1; ++v)
    for (int u = x0; u < x1; ++u) sum += relief_at(relief, u, v, c);
  return static_cast<std::uint8_t>(sum / ((x1 - x0) * (y1 - y0)));
}

// The icon's pixels, top row first as PNG wants, with the rounded corners
// as alpha.
static std::vector<std::uint8_t> icon_pixels(const Picture& relief, int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) out[c] = box_mean(relief, x, y, c, size);
      const double alpha = rounded_square_coverage(x, y, size, size / 6.0);
      out[3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
    }
  return rgba;
}

// libpng reports errors by longjmp; this function holds nothing that needs
// cleaning up across the jump.
static int encode_png(std::FILE* file, png_bytep* rows, int size) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

static int write_png(const char* path, std::vector<std::uint8_t>& rgba, int size) {
  std::vector<png_bytep> rows(size);
  for (int y = 0; y < size; ++y) rows[y] = &rgba[static_cast<std::size_t>(y) * size * 4];
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  const int encoded = encode_png(file, rows.data(), size);
  if (std::fclose(file) == 0 && encoded) return 1;
  std::remove(path);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon SIZE OUTPUT.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > kMaxSize) {
    std::fprintf(stderr, "make_icon: sizes from 16 to %d\n", kMaxSize);
    return 2;
  }
  Picture relief;
  if (render_scene_relief(kRenderSize, &relief) != 0) {
    std::fprintf(stderr, "make_icon: could not render the relief\n");
    return 1;
  }
  std::vector<std::uint8_t> rgba = icon_pixels(relief, size);
  if (write_png(argv[2], rgba, size)) return 0;
  std::fprintf(stderr, "make_icon: could not write %s\n", argv[2]);
  return 1;
}
