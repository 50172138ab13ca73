// Fuzz target: any bytes through the JPEG reader, from memory: the quiet
// header read, and decoding turned upright by the EXIF orientation (libexif
// reads the APP1 marker) at one of the DCT scales, picked by the input's
// length so that every seed stays a whole picture.
//
// Pictures of more than a million pixels are left out: libjpeg decodes
// every scanline of such a picture from a few bytes of damaged data, which
// measures the library's speed rather than the reader's handling of it.
#include <cstdint>

#include "imageio/jpeg_io.h"

// Reads just the header. A header that the library refuses is not too
// large: the reader is left to meet the same error.
static int too_large(const std::uint8_t* data, std::size_t size) {
  JpegHeader header;
  if (!read_jpeg_header_memory(data, size, &header)) return 0;
  return static_cast<unsigned long long>(header.width) * header.height > (1u << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (too_large(data, size)) return 0;
  JpegDecoding how;
  how.shrink = 1 << (size % 4);
  Picture picture;
  Failure why;
  read_jpeg_memory(data, size, how, &picture, &why);
  return 0;
}
