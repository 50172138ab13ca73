// The picture size rule and the allocation every reader and the relief use.
#include "base/picture.h"

#include <cstring>
#include <utility>

#include "base/large_buffer.h"
#include "base/settings.h"

// Sizes are checked before memory is taken: allocate_picture applies picture_size_fits itself, and
// copy_picture goes through allocate_picture. The pixel budget is a separate check that allocation
// doesn't make, so a caller has to ask for it. A new picture is built in a local and moved out
// only on success, which keeps the caller's old one intact on failure.
bool picture_size_fits(long long width, long long height, int components, Failure* why) {
  if (width <= 0 || height <= 0)
    return fail(why, "picture size %lld x %lld is not valid", width, height);
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return fail(why, "picture too large (%lld x %lld pixels; at most %d a side)", width, height,
                kMaxPictureSide);
  // Padding counts here: an RGB row 32767 pixels wide uses 98301 bytes, padded to 98304, so 21845
  // rows pass and 21846 don't.
  if (!padded_image_fits(width * components, height))
    return fail(why, "picture too large (%lld x %lld pixels; 2 GiB or more in memory)", width,
                height);
  return true;
}

bool picture_within_budget(long long width, long long height, int max_megapixels,
                           Failure* why) {
  const long long pixels = width * height;
  if (pixels <= 1LL * max_megapixels * kPixelsPerMegapixel) return true;
  // Rounded up so that a refusal never shows a count equal to the budget: 256000001 pixels read as
  // 257 megapixels against 256.
  const long long megapixels = (pixels + kPixelsPerMegapixel - 1) / kPixelsPerMegapixel;
  return fail(why,
              "picture too large (%lld x %lld pixels, %lld megapixels; the budget is %d "
              "megapixel%s: %s N or %s=N raises it)",
              width, height, megapixels, max_megapixels, max_megapixels == 1 ? "" : "s",
              kMaxMegapixelsOption, kMaxMegapixelsVariable);
}

bool allocate_picture(int width, int height, int components, Picture* picture, Failure* why,
                      bool black) {
  if (!picture_size_fits(width, height, components, why)) return false;
  Picture taken;
  taken.width = width;
  taken.height = height;
  taken.components = components;
  void* block = black ? std::calloc(taken.size_bytes(), 1) : allocate_large(taken.size_bytes());
  taken.pixels.reset(static_cast<std::uint8_t*>(block));
  if (!taken.pixels) return fail(why, "out of memory for a %d x %d picture", width, height);
  if (black) {
    *picture = std::move(taken);
    return true;
  }
  // Writers copy whole rows: the padding holds zeros, not what the allocator left.
  const std::size_t used = static_cast<std::size_t>(width) * components;
  // A row of 5 RGB pixels uses 15 of its 16 bytes, so one byte is cleared.
  for (int y = 0; y < height; ++y) std::memset(taken.row(y) + used, 0, taken.row_bytes() - used);
  *picture = std::move(taken);
  return true;
}

bool copy_picture(const Picture& from, Picture* to, Failure* why) {
  Picture copy;
  // A default, empty picture is 0 x 0 and fails the size rule here, before its null pixels could
  // reach memcpy.
  if (!allocate_picture(from.width, from.height, from.components, &copy, why)) return false;
  std::memcpy(copy.pixels.get(), from.pixels.get(), from.size_bytes());
  *to = std::move(copy);
  return true;
}

void clear_picture(Picture* picture) {
  if (!picture->empty()) std::memset(picture->pixels.get(), 0, picture->size_bytes());
}

bool is_rgb_picture(const Picture& picture) {
  return !picture.empty() && picture.components == 3 && picture.width > 0 && picture.height > 0;
}
