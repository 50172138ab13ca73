// The picture-building half of start-up: readers tried in turn, the fit to
// the screen, the tables. Everything it learns goes into the prepared
// picture or the failure; nothing is printed here.
#include "startup/prepare.h"

#include <cstdio>
#include <utility>

#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "render/height_map.h"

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

// The BMP reader tries every file and gives no reason when it is no BMP
// picture; a PNG file goes to the PNG reader; everything else to the JPEG
// reader, which decodes as `how` says. A file that is none of the three is
// named first, before the JPEG reader's own reasons. A file that can't be
// read is left to the JPEG reader alone, which says so. Every reader holds
// to how's budget. *shrunk tells how much the decoder shrank the picture (1
// but for JPEG pictures).
static bool read_picture(const char* path, const JpegDecoding& how, Picture* picture,
                         int* shrunk, Failure* why) {
  *shrunk = 1;
  if (read_bmp(path, how.max_megapixels, picture, why)) return true;
  std::uint8_t head[kPngSignatureBytes];
  const long count = read_head(path, head, sizeof head);
  if (has_png_signature(head, count)) return read_png(path, how.max_megapixels, picture, why);
  if (count >= 0 && !has_jpeg_signature(head, count))
    fail(why, "not a picture Embossa reads (tried BMP, PNG and JPEG)");
  if (!read_jpeg(path, how, picture, why)) return false;
  *shrunk = how.shrink;
  return true;
}

// The height map of the picture as it will be shown, and the light table.
static bool build_tables(PreparedPicture* prepared, Failure* why) {
  return build_height_map(prepared->source, &prepared->heights, why) &&
         build_light_table(&prepared->light_table, why);
}

// The steps after reading: a truecolor picture fitted, and its tables.
static bool finish_picture(PreparedPicture* prepared, int shrunk, PictureFit* fit, Failure* why) {
  // A picture Embossa can't show, not a failed call: the line keeps the
  // form perror gave it, with no error to report (": Success").
  if (prepared->source.components != 3)
    return fail_perror_below(why, 0, "Sorry embossa currently handles only truecolor images");
  if (!fit_picture(&prepared->source, shrunk, fit, &prepared->shrink_factor, why)) return false;
  prepared->full_width = fit->full_width;
  prepared->full_height = fit->full_height;
  return build_tables(prepared, why);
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
  if (!read_picture(path, how, &prepared.source, &shrunk, why)) return false;
  if (!finish_picture(&prepared, shrunk, &fit, why)) return false;
  *picture = std::move(prepared);
  return true;
}

bool prepare_decoded_picture(const Picture& full, const PictureOptions& options,
                             PreparedPicture* picture, Failure* why) {
  PictureFit fit = fit_for(options);
  PreparedPicture prepared;
  if (!picture_within_budget(full.width, full.height, options.max_megapixels, why) ||
      !copy_picture(full, &prepared.source, why) || !finish_picture(&prepared, 1, &fit, why))
    return false;
  *picture = std::move(prepared);
  return true;
}
