// Fuzz target: any bytes, as a file, through the BMP reader.
//
// Pictures that the reader would accept with a buffer over 1 MB are left
// out: the reader takes their buffer as readily as a small one, but clearing
// and releasing it under the address sanitizer costs far more than decoding
// the few kilobytes of data the fuzzer feeds it, and such inputs soon fill
// the corpus. The largest sizes and the refusals past them are covered by
// the unit tests, and the refusals are fuzzed here too.

#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "base/rgb_image.h"
#include "imageio/bmp.h"

static long long header_field(const std::uint8_t* data, std::size_t at) {
  const std::uint32_t bits = static_cast<std::uint32_t>(data[at]) | data[at + 1] << 8 |
                             data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
  return static_cast<std::int32_t>(bits);
}

static int buffer_too_large(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return 0;
  const long long width = header_field(data, 18);
  const long long height = header_field(data, 22);
  if (width <= 0 || height <= 0) return 0;
  const long long row = rgb_row_stride(width);
  return row <= 0x7FFFFFFF / height && row * height > (1LL << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (buffer_too_large(data, size)) return 0;
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int components = 0;
  load_bmp(fuzz_input_path(data, size), &pixels, &width, &height, &components);
  std::free(pixels);
  return 0;
}
