// Fuzz target: any bytes through the PNG reader, from memory, colours laid
// over black as for a relief and with the alpha kept as for a sprite's maps.
//
// Pictures of more than a million pixels are left out: zlib inflates such a
// picture's rows from a few bytes of data, which measures the library's speed
// rather than the reader's handling of it. The size refusals past the side
// limit are covered by the unit tests, and fuzzed here too, since the header
// alone decides them.
#include <cstdint>

#include "base/rgb_image.h"
#include "imageio/png_io.h"

static std::uint32_t big_endian(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// The header chunk comes right after the signature: width at 16, height at 20.
static int too_large(const std::uint8_t* data, std::size_t size) {
  if (size < 24) return 0;
  const std::uint64_t width = big_endian(data + 16);
  const std::uint64_t height = big_endian(data + 20);
  if (width > kMaxPictureSide || height > kMaxPictureSide) return 0;
  return width * height > (1u << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (too_large(data, size)) return 0;
  Picture picture;
  Failure why;
  read_png_memory(data, size, kMaxMegapixelsRange.start, &picture, &why);
  Picture sprite;
  read_png_memory_rgba(data, size, kMaxMegapixelsRange.start, &sprite, &why);
  return 0;
}
