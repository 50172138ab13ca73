// The picture-building half of start-up: readers tried in turn, the fit to
// the screen, the tables. Everything it learns goes into the prepared
// picture or the failure; nothing is printed here.
#include "startup/prepare.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "render/height_map.h"
#include "render/maps.h"

// Reads up to size bytes from the start of path: the count read, or -1 when
// the file can't be opened or read.
static long read_head(const char* path, std::uint8_t* head, std::size_t size) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  const std::size_t count = std::fread(head, 1, size, file);
  const int failed = std::ferror(file);
  std::fclose(file);
  return failed ? -1 : static_cast<long>(count);
}

static bool has_jpeg_signature(const std::uint8_t* head, long count) {
  return count >= 2 && head[0] == 0xFF && head[1] == 0xD8;
}

// With *keep_alpha set, a PNG picture comes back RGBA (and *keep_alpha
// stays set); any other clears it.
bool fail_not_a_picture(Failure* why) {
  return fail(why, "not a picture Embossa reads (tried BMP, PNG and JPEG)");
}

// The BMP reader tries every file and gives no reason when it is no BMP
// picture; a PNG file goes to the PNG reader; everything else to the JPEG
// reader, which decodes as `how` says. A file that is none of the three is
// named first, before the JPEG reader's own reasons. A file that can't be
// read is left to the JPEG reader alone, which says so. Every reader holds
// to how's budget. *shrunk tells how much the decoder shrank the picture (1
// but for JPEG pictures).
static bool read_picture(const char* path, const JpegDecoding& how, int* keep_alpha,
                         Picture* picture, int* shrunk, Failure* why) {
  *shrunk = 1;
  if (read_bmp(path, how.max_megapixels, picture, why)) return !(*keep_alpha = 0);
  std::uint8_t head[kPngSignatureBytes];
  const long count = read_head(path, head, sizeof head);
  if (has_png_signature(head, count) && *keep_alpha)
    return read_png_rgba(path, how.max_megapixels, picture, why);
  *keep_alpha = 0;
  if (has_png_signature(head, count)) return read_png(path, how.max_megapixels, picture, why);
  if (count >= 0 && !has_jpeg_signature(head, count))
    fail_not_a_picture(why);
  if (!read_jpeg(path, how, picture, why)) return false;
  *shrunk = how.shrink;
  return true;
}

// An RGBA picture as its RGB colours and, when any pixel is not opaque, its
// alpha plane. Returns true, or false with the reason (out of memory).
static bool split_alpha(Picture* picture, OwnedBlock<std::uint8_t>* alpha, Failure* why) {
  if (picture->components != 4) return true;
  Picture colours;
  if (!allocate_picture(picture->width, picture->height, 3, &colours, why)) return false;
  const std::size_t count = static_cast<std::size_t>(picture->width) * picture->height;
  OwnedBlock<std::uint8_t> plane(static_cast<std::uint8_t*>(std::malloc(count)));
  if (!plane)
    return fail(why, "out of memory for a %d x %d picture", picture->width, picture->height);
  int opaque = 1;
  for (int y = 0; y < picture->height; ++y) {
    const std::uint8_t* in = picture->row(y);
    std::uint8_t* out = colours.row(y);
    std::uint8_t* a = plane.get() + static_cast<std::size_t>(y) * picture->width;
    for (int x = 0; x < picture->width; ++x, in += 4, out += 3) {
      out[0] = in[0], out[1] = in[1], out[2] = in[2];
      a[x] = in[3];
      opaque &= in[3] == 255;
    }
  }
  *picture = std::move(colours);
  if (!opaque) *alpha = std::move(plane);
  return true;
}

// The alpha plane shrunk as its picture was: carried through the shrink as
// a grey picture.
static bool shrink_alpha(const Picture& full, int factor, OwnedBlock<std::uint8_t>* alpha,
                         Failure* why) {
  if (!*alpha || factor <= 1) return true;
  Picture grey;
  if (!allocate_picture(full.width, full.height, 3, &grey, why)) return false;
  for (int y = 0; y < full.height; ++y)
    for (int x = 0; x < full.width; ++x)
      std::memset(grey.row(y) + 3 * x, (*alpha)[static_cast<std::size_t>(y) * full.width + x], 3);
  if (!shrink_picture(&grey, factor, why)) return false;
  for (int y = 0; y < grey.height; ++y)
    for (int x = 0; x < grey.width; ++x)
      (*alpha)[static_cast<std::size_t>(y) * grey.width + x] = grey.row(y)[3 * x];
  return true;
}

// The normal map of the heights, at the maps' defaults, for normal-lit mode.
static bool build_normals(PreparedPicture* prepared, Failure* why) {
  SampleImage map;
  MapSource source = map_source(*prepared);
  source.alpha = nullptr;
  if (!make_map(kNormalMap, source, MapSettings{}, 1, &map, why)) return false;
  prepared->normals = std::move(map.bytes);
  return true;
}

// The height map of the picture as it will be shown, the light table and,
// when asked, the normal map.
static bool build_tables(PreparedPicture* prepared, int normals, Failure* why) {
  return build_height_map(prepared->source, &prepared->heights, why) &&
         build_light_table(&prepared->light_table, why) &&
         (!normals || build_normals(prepared, why));
}

// The steps after reading: a truecolor picture fitted, its alpha plane
// shrunk alike, and its tables (with the normal map when normals is 1).
static bool finish_picture(PreparedPicture* prepared, int shrunk, PictureFit* fit, int normals,
                           Failure* why) {
  // A picture Embossa can't show, not a failed call: the line keeps the
  // form perror gave it, with no error to report (": Success").
  if (prepared->source.components != 3)
    return fail_perror_below(why, 0, "Sorry embossa currently handles only truecolor images");
  const Picture unshrunk_size = {nullptr, prepared->source.width, prepared->source.height, 3};
  if (!fit_picture(&prepared->source, shrunk, fit, &prepared->shrink_factor, why)) return false;
  if (!shrink_alpha(unshrunk_size, prepared->shrink_factor, &prepared->alpha, why)) return false;
  prepared->full_width = fit->full_width;
  prepared->full_height = fit->full_height;
  return build_tables(prepared, normals, why);
}

static PictureFit fit_for(const PictureOptions& options) {
  PictureFit fit;
  fit.ask_screen = options.ask_screen;
  fit.screen_context = options.screen_context;
  fit.factor = options.shrink;
  return fit;
}

bool prepare_picture(const char* path, const PictureOptions& options, PreparedPicture* picture,
                     Failure* why) {
  PictureFit fit = fit_for(options);
  JpegDecoding how;
  how.upright = options.keep_orientation ? 0 : 1;
  how.max_megapixels = options.max_megapixels;
  how.shrink = plan_jpeg_shrink(path, how.upright, &fit);
  PreparedPicture prepared;
  int shrunk = 1;
  int with_alpha = options.keep_alpha;
  if (!read_picture(path, how, &with_alpha, &prepared.source, &shrunk, why)) return false;
  if (with_alpha && !split_alpha(&prepared.source, &prepared.alpha, why)) return false;
  if (!finish_picture(&prepared, shrunk, &fit, options.normals, why)) return false;
  *picture = std::move(prepared);
  return true;
}

bool prepare_decoded_picture(const Picture& full, const PictureOptions& options,
                             PreparedPicture* picture, Failure* why) {
  PictureFit fit = fit_for(options);
  PreparedPicture prepared;
  if (!picture_within_budget(full.width, full.height, options.max_megapixels, why) ||
      !copy_picture(full, &prepared.source, why) ||
      !finish_picture(&prepared, 1, &fit, options.normals, why))
    return false;
  *picture = std::move(prepared);
  return true;
}
