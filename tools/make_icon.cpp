// Writes Embossa's icon: the relief of the sample scene, lit from the upper
// left through one of the palettes, with rounded corners, as a PNG file. At
// 48 pixels and below the scene is redrawn for the size: a sun, a hill and a
// house as a few bold shapes. Palettes are read from the working directory's
// palette/.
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
#include "render/renderer.h"
#include "sample_scene.h"
#include "startup/palettes.h"

// Large icons: the relief is rendered at this size, where the light spot (a
// radius of 256 pixels) covers most of it, then averaged down to the icon's
// size.
constexpr int kRenderSize = 512;
constexpr int kIconPalette = 7;  // sunshine: warm, and clear at small sizes
constexpr int kMaxSize = kRenderSize;

// Small icons: the sample scene's detail (grain, windows, a noisy skyline)
// averages into a blob, so they show a scene of a few bold shapes instead,
// rendered at twice the icon's size. Shape edges ramp over one icon pixel,
// so that every edge becomes a bevel a pixel wide, bright on the side that
// faces the light and dark on the other; the flat areas keep some of their
// own colour, so the shapes read as filled silhouettes too.
constexpr int kLargestSmallIcon = 48;
constexpr int kSmallOversampling = 2;
constexpr int kSmallIconTransparency = 30;  // percent of the bold scene mixed in

struct Rgb {
  double r, g, b;
};

// Coverage 0..1 of a shape whose signed distance (positive inside) is
// inside, with edges ramping over ramp pixels.
static double edge_coverage(double inside, double ramp) {
  return std::fmin(1.0, std::fmax(0.0, 0.5 + inside / ramp));
}

static Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Signed distance, positive inside, from (u, v) to the box u0..u1, v0..v1.
static double box_inside(double u, double v, double u0, double v0, double u1, double v1) {
  return std::fmin(std::fmin(u - u0, u1 - u), std::fmin(v - v0, v1 - v));
}

// Colour of the bold scene at (u, v), both 0..1 from the top-left, with
// edges ramping over ramp (in the same units). Brightness is height: the sun
// and the walls stand highest, the hill and the roof lower, and the sky and
// the door lowest, so that each shape's outline is a step.
static Rgb bold_scene(double u, double v, double ramp) {
  Rgb colour = mix({20, 30, 90}, {50, 70, 140}, v);  // sky, darker above
  const double sun = 0.15 - std::hypot(u - 0.74, v - 0.27);
  colour = mix(colour, {255, 235, 150}, edge_coverage(sun, ramp));
  // The hill rises gently to the right.
  const double hill = v - (0.74 - 0.12 * u);
  colour = mix(colour, {110, 170, 60}, edge_coverage(hill, ramp));
  const double walls = box_inside(u, v, 0.18, 0.5, 0.58, 0.86);
  colour = mix(colour, {235, 220, 190}, edge_coverage(walls, ramp));
  // The roof: a triangle from its apex down to the eaves, which overhang
  // the walls; each side's distance is measured across its slope.
  const double apex_u = 0.38, apex_v = 0.2, eaves_v = 0.5, half_width = 0.27;
  const double slope_length = std::hypot(half_width, eaves_v - apex_v);
  const double side = ((v - apex_v) * half_width - std::fabs(u - apex_u) * (eaves_v - apex_v)) /
                      slope_length;
  const double roof = std::fmin(side, eaves_v - v);
  colour = mix(colour, {210, 70, 40}, edge_coverage(roof, ramp));
  const double door = box_inside(u, v, 0.32, 0.63, 0.44, 0.86);
  colour = mix(colour, {30, 20, 20}, edge_coverage(door, ramp));
  return colour;
}

static std::uint8_t clamp_byte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

// Draws the bold scene into an RgbImage of width x width whose edges ramp
// over ramp_pixels.
static void draw_bold_scene(int width, double ramp_pixels, std::uint8_t* rgb_image) {
  const int stride = rgb_row_stride(width);
  for (int row = 0; row < width; ++row)
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / width, v = (width - 1 - row + 0.5) / width;
      const Rgb c = bold_scene(u, v, ramp_pixels / width);
      std::uint8_t* out = rgb_image + static_cast<std::size_t>(row) * stride + 3 * x;
      out[0] = clamp_byte(c.r);
      out[1] = clamp_byte(c.g);
      out[2] = clamp_byte(c.b);
    }
}

// Renders the relief of the icon's scene at width x width, without its
// unshaded one-pixel rim, into relief: the sample scene for a large icon,
// the bold scene for one of icon_size pixels or fewer. 0, or -1 on failure.
static int render_scene_relief(int width, int icon_size, Picture* relief) {
  const int full = width + 2;
  const bool small = icon_size <= kLargestSmallIcon;
  PreparedPicture scene;
  if (!allocate_picture(full, full, 3, &scene.source, nullptr) ||
      !allocate_picture(full, full, 3, relief, nullptr))
    return -1;
  clear_picture(relief);
  if (small)
    draw_bold_scene(full, kSmallOversampling, scene.source.pixels.get());
  else
    draw_sample_scene(full, full, scene.source.pixels.get());
  if (!build_height_map(scene.source, &scene.heights, nullptr) ||
      !build_light_table(&scene.light_table, nullptr) ||
      !read_palette(kIconPalette, &scene.palette, nullptr))
    return -1;
  Shading shading;
  shading.window_height = full;
  shading.light_x = full * 2 / 5;
  shading.light_y = full * 3 / 5;
  if (small) {
    // The light spot is far larger than a small render: light it from
    // beyond the top-left corner, so that its fall-off crosses the icon.
    shading.light_x = -full / 2;
    shading.light_y = full * 3 / 2;
    shading.transparency = kSmallIconTransparency;
  }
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
  const int rendered = relief.width - 2;
  const int x0 = x * rendered / size, x1 = (x + 1) * rendered / size;
  const int y0 = y * rendered / size, y1 = (y + 1) * rendered / size;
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
  const int rendered = size <= kLargestSmallIcon ? size * kSmallOversampling : kRenderSize;
  if (render_scene_relief(rendered, size, &relief) != 0) {
    std::fprintf(stderr, "make_icon: could not render the relief\n");
    return 1;
  }
  std::vector<std::uint8_t> rgba = icon_pixels(relief, size);
  if (write_png(argv[2], rgba, size)) return 0;
  std::fprintf(stderr, "make_icon: could not write %s\n", argv[2]);
  return 1;
}
