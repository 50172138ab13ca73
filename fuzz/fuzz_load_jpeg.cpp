// Fuzz target: any bytes, as a file, through the JPEG reader: the quiet
// header read, and decoding turned upright by the EXIF orientation (libexif
// reads the APP1 marker) at one of the DCT scales, picked by the input's
// length so that every seed stays a whole picture.
//
// Pictures of more than a million pixels are left out: libjpeg decodes
// every scanline of such a picture from a few bytes of damaged data, which
// measures the library's speed rather than the reader's handling of it.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "fuzz_input.h"
#include "imageio/jpeg_io.h"

struct QuietTrap {
  jpeg_error_mgr manager;
  std::jmp_buf return_point;
};

[[noreturn]] static void on_peek_error(j_common_ptr codec) {
  std::longjmp(reinterpret_cast<QuietTrap*>(codec->err)->return_point, 1);
}

static void on_peek_message(j_common_ptr) {}

// Reads just the header. A header that the library refuses is not too
// large: the reader is left to meet the same error.
static int too_large(const std::uint8_t* data, std::size_t size) {
  jpeg_decompress_struct codec{};
  QuietTrap trap;
  codec.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_peek_error;
  trap.manager.output_message = on_peek_message;
  if (setjmp(trap.return_point)) {
    jpeg_destroy_decompress(&codec);
    return 0;
  }
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, data, static_cast<unsigned long>(size));
  jpeg_read_header(&codec, TRUE);
  const unsigned long long pixels =
      static_cast<unsigned long long>(codec.image_width) * codec.image_height;
  jpeg_destroy_decompress(&codec);
  return pixels > (1u << 20);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (too_large(data, size)) return 0;
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int components = 0;
  const char* path = fuzz_input_path(data, size);
  JpegHeader header;
  read_jpeg_header(path, &header);
  JpegDecoding how;
  how.shrink = 1 << (size % 4);
  // The buffer belongs to the caller once stored, also when decoding fails.
  load_jpeg_as(path, how, &pixels, &width, &height, &components);
  std::free(pixels);
  return 0;
}
