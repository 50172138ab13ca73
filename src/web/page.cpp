// The page's picture and relief, made with the desktop's own steps: the
// picture as a PreparedPicture (height map, light table, the palette read
// from a palette file's bytes), the relief rendered by the render library
// with the same shading embossa-render uses by default, and both turned
// into the canvas's RGBA rows.
#include "web/page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/failure.h"
#include "base/picture.h"
#include "imageio/bmp.h"
#include "imageio/palette_file.h"
#include "render/height_map.h"
#include "render/palette.h"
#include "render/renderer.h"

// Everything the page holds between calls. The browser gives the exports no
// user pointer, so the page owns this one record, as the window owns its
// state; the leaves it calls take values as ever.
struct Page {
  PreparedPicture picture;
  Picture relief;                     // RGB, bottom row first, black where never shaded
  OwnedBlock<std::uint8_t> rgba;      // what the canvas is handed, top row first
  Failure why;                        // the last failure, kept for page_failure_text
  char failure[kFailureReasons * (kReasonMax + 2)] = "";
  char failure_text[kFailureReasons * (3 * kReasonMax + 64)] = "";
};

static Page* the_page() {
  static Page page;
  return &page;
}

std::uint8_t* page_alloc(int size) {
  return size > 0 ? static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)))
                  : nullptr;
}

void page_free(std::uint8_t* block) { std::free(block); }

// One reason a line, the way the programs print them but without a program
// or file name: the script names the file.
static void keep_failure(Page* page, const Failure& why) {
  page->why = why;
  std::size_t used = 0;
  page->failure[0] = '\0';
  for (int i = 0; i < why.count; ++i) {
    const int n = std::snprintf(page->failure + used, sizeof page->failure - used, "%s%s",
                                i ? "\n" : "", why.reasons[i].text);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof page->failure - used) return;
    used += static_cast<std::size_t>(n);
  }
}

// Canvas pixels (top row first) into the picture's rows (bottom row first),
// alpha over black and rounded as the PNG reader composites it.
static void take_pixels(const std::uint8_t* pixels, int components, Picture* picture) {
  const int width = picture->width, height = picture->height;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels + static_cast<std::size_t>(height - 1 - y) * width * components;
    std::uint8_t* out = picture->row(y);
    for (int x = 0; x < width; ++x, in += components, out += 3) {
      const int alpha = components == 4 ? in[3] : 255;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>((in[c] * alpha + 127) / 255);
    }
  }
}

// The steps of prepare_picture for a picture already read: the picture at
// full size (a page shows it at one device pixel per picture pixel), its
// height map and the light table; then a black relief, as start-up takes it.
static bool prepare(Picture source, PreparedPicture* prepared, Picture* relief, Failure* why) {
  // As start-up refuses a picture that isn't RGB.
  if (source.components != 3)
    return fail_perror_below(why, 0, "Sorry embossa currently handles only truecolor images");
  const int width = source.width, height = source.height;
  prepared->source = std::move(source);
  prepared->full_width = width;
  prepared->full_height = height;
  if (!build_height_map(prepared->source, &prepared->heights, why)) return false;
  if (!build_light_table(&prepared->light_table, why)) return false;
  return allocate_picture(width, height, 3, relief, why, true);
}

// The picture prepared and made the page's, with the palette in use; or
// the reason kept and the picture shown before left as it was.
static int adopt(Picture source, Failure* why) {
  Page* page = the_page();
  PreparedPicture prepared;
  Picture relief;
  OwnedBlock<std::uint8_t> rgba;
  if (!prepare(std::move(source), &prepared, &relief, why)) {
    keep_failure(page, *why);
    return 0;
  }
  // The size passed the picture's size rule, so four bytes a pixel fit too.
  const int width = prepared.source.width, height = prepared.source.height;
  rgba.reset(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(width) * height * 4)));
  if (!rgba) {
    fail(why, "out of memory");
    keep_failure(page, *why);
    return 0;
  }
  prepared.palette = page->picture.palette;
  page->picture = std::move(prepared);
  page->relief = std::move(relief);
  page->rgba = std::move(rgba);
  page->why = Failure();
  page->failure[0] = '\0';
  return 1;
}

int page_open(const std::uint8_t* pixels, int width, int height, int components) {
  Failure why;
  Picture source;
  if (components != 3 && components != 4) {
    fail(&why, "pixels of %d bytes", components);
  } else if (picture_within_budget(width, height, kMaxMegapixelsRange.start, &why) &&
             allocate_picture(width, height, 3, &source, &why)) {
    take_pixels(pixels, components, &source);
    return adopt(std::move(source), &why);
  }
  keep_failure(the_page(), why);
  return 0;
}

// The desktop's reason for a file that none of its readers takes, word for
// word as startup/prepare.cpp gives it.
static bool fail_not_a_picture(Failure* why) {
  return fail(why, "not a picture Embossa reads (tried BMP, PNG and JPEG)");
}

int page_open_bmp(const std::uint8_t* bytes, int size) {
  Failure why;
  Picture source;
  if (bytes && size > 0 &&
      read_bmp_memory(bytes, static_cast<std::size_t>(size), kMaxMegapixelsRange.start, &source,
                      &why))
    return adopt(std::move(source), &why);
  // No "BM" at the start: the reader gives no reason, as on the desktop.
  if (why.count == 0) fail_not_a_picture(&why);
  keep_failure(the_page(), why);
  return 0;
}

void page_not_a_picture() {
  Failure why;
  fail_not_a_picture(&why);
  keep_failure(the_page(), why);
}

// As read_palette takes a file: its bytes over the start of the palette in
// use, then doubled to the renderer's entries.
void page_set_palette(const std::uint8_t* bytes, int size) {
  Palette* palette = &the_page()->picture.palette;
  if (!bytes || size <= 0) {
    *palette = grey_ramp_palette();
    return;
  }
  PaletteColours colours = palette_start(*palette);
  read_palette_memory(bytes, static_cast<std::size_t>(size), &colours);
  *palette = expand_palette(colours);
}

// RGB rows bottom first into the page's RGBA rows top first, opaque.
static const std::uint8_t* to_rgba(const Picture& picture, std::uint8_t* rgba) {
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* in = picture.row(picture.height - 1 - y);
    std::uint8_t* out = rgba + static_cast<std::size_t>(y) * picture.width * 4;
    for (int x = 0; x < picture.width; ++x, in += 3, out += 4) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  return rgba;
}

const std::uint8_t* page_picture_rgba() {
  Page* page = the_page();
  if (page->picture.source.empty()) return nullptr;
  return to_rgba(page->picture.source, page->rgba.get());
}

// embossa-render's shading for --light X,Y and no other option: light-map
// mode, no glass, nothing of the source mixed in, the table's own light,
// and a window as high as the picture.
const std::uint8_t* page_relief_rgba(int light_x, int light_y) {
  Page* page = the_page();
  if (page->picture.source.empty()) return nullptr;
  Shading shading;
  shading.light_x = light_x;
  shading.light_y = light_y;
  shading.window_height = page->picture.source.height;
  render_relief(relief_scene(page->picture), shading, page->relief.pixels.get());
  return to_rgba(page->relief, page->rgba.get());
}

int page_width() { return the_page()->picture.source.width; }
int page_height() { return the_page()->picture.source.height; }
const char* page_failure() { return the_page()->failure; }

const char* page_failure_text(const char* file) {
  Page* page = the_page();
  format_failure(page->failure_text, sizeof page->failure_text, "embossa", file, page->why);
  const std::size_t length = std::strlen(page->failure_text);
  if (length > 0 && page->failure_text[length - 1] == '\n') page->failure_text[length - 1] = '\0';
  return page->failure_text;
}
