// Fuzz target: any bytes through the BMP reader, from memory.
//
// Pictures that the reader would accept with a buffer over 1 MB are left
// out: the reader takes their buffer as readily as a small one, but clearing
// and releasing it under the address sanitizer costs far more than decoding
// the few kilobytes of data the fuzzer feeds it, and such inputs soon fill
// the corpus. The largest sizes and the refusals past them are covered by
// the unit tests, and the refusals are fuzzed here too.

#include <cstdint>

#include "base/rgb_image.h"
#include "imageio/bmp.h"

static std::uint32_t field(const std::uint8_t* data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[at + static_cast<std::size_t>(i)];
  return value;
}

// The size as the reader takes it: 16-bit fields after the 12-byte OS/2
// header, 32-bit ones otherwise, where a negative height means top-down.
static long long signed_field(const std::uint8_t* data, std::size_t at) {
  return static_cast<std::int32_t>(field(data, at, 4));
}

static int buffer_too_large(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return 0;
  const bool core = field(data, 14, 4) == 12;
  const long long width = core ? field(data, 18, 2) : signed_field(data, 18);
  const long long height = core ? field(data, 20, 2) : signed_field(data, 22);
  const long long rows = height < 0 ? -height : height;
  if (width <= 0 || rows <= 0 || width > kMaxPictureSide || rows > kMaxPictureSide) return 0;
  return rgb_image_bytes(static_cast<int>(width), static_cast<int>(rows)) > (1u << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (buffer_too_large(data, size)) return 0;
  Picture picture;
  Failure why;
  read_bmp_memory(data, size, kMaxMegapixelsRange.start, &picture, &why);
  return 0;
}
