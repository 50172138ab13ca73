// The writers' table.
#include "imageio/writers.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/settings.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"

// Drops the quality so that the BMP writer fits the table's PictureWriter signature.
static bool write_bmp_file(const char* path, const Picture& picture, int, Failure* why) {
  return write_bmp(path, picture, why);
}

static bool write_jpeg_file(const char* path, const Picture& picture, int quality,
                            Failure* why) {
  return write_jpeg(path, picture, quality, why);
}

static bool write_png_file(const char* path, const Picture& picture, int, Failure* why) {
  return write_png(path, picture, why);
}

// The -1 on .jpg leaves .jpeg as the row found for kCaptureJpeg. Row order is also the order
// list_extensions prints.
static const PictureFormat kFormats[] = {
    {".bmp", kCaptureBmp, write_bmp_file},
    {".jpg", -1, write_jpeg_file},
    {".jpeg", kCaptureJpeg, write_jpeg_file},
    {".png", kCapturePng, write_png_file},
};

const PictureFormat* format_for_name(const char* name) {
  // The last dot counts: "a.b.png" gives ".png", while "out.d/file" gives ".d/file", which matches
  // no row.
  const char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  for (const PictureFormat& format : kFormats)
    if (strcasecmp(dot, format.extension) == 0) return &format;
  return nullptr;
}

const PictureFormat& format_for_capture(int capture_format) {
  for (const PictureFormat& format : kFormats)
    if (format.capture_format == capture_format) return format;
  // Ends after one more call only because the table has a kCaptureJpeg row; without it this would
  // recurse forever.
  return format_for_capture(kCaptureJpeg);
}

void list_extensions(const char* last, char* out, int size) {
  constexpr int kCount = sizeof kFormats / sizeof kFormats[0];
  int used = 0;
  // Needs size to be at least 1.
  out[0] = '\0';
  for (int i = 0; i < kCount && used < size; ++i) {
    const char* between = i == 0 ? "" : i == kCount - 1 ? " " : ", ";
    const int n = std::snprintf(out + used, size - used, "%s%s%s%s", between,
                                i == kCount - 1 && i > 0 ? last : "",
                                i == kCount - 1 && i > 0 ? " " : "", kFormats[i].extension);
    // snprintf returns the untruncated length: with size 10, ".bmp" and ", .jpg" bring used to 10,
    // and the loop stops before size - used reaches snprintf as zero or less.
    if (n > 0) used += n;
  }
}
