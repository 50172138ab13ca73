// JPEG reading and writing through libjpeg's stdio source and destination,
// one scanline at a time. Library errors jump back to the caller's frame, so
// neither a damaged picture nor a failed capture ends the process.
#include "imageio/jpeg_io.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include <jpeglib.h>

#include "base/large_buffer.h"
#include "base/rgb_image.h"
#include "imageio/orientation.h"

// The library's error manager first, so the pointer the library hands to
// on_jpeg_error also reaches the jump buffer.
struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf return_point;
};

[[noreturn]] static void on_jpeg_error(j_common_ptr codec) {
  JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(codec->err);
  (*codec->err->output_message)(codec);
  std::longjmp(trap->return_point, 1);
}

static int is_regular_file(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// Creates the decompressor and reads the header, keeping the APP1 markers,
// where cameras put their EXIF data.
static void read_header(jpeg_decompress_struct* codec, std::FILE* file) {
  jpeg_create_decompress(codec);
  jpeg_stdio_src(codec, file);
  jpeg_save_markers(codec, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(codec, TRUE);
}

// The first APP1 marker that holds EXIF data decides; XMP data shares the
// marker number and is passed over.
static int marker_orientation(const jpeg_decompress_struct* codec) {
  for (jpeg_saved_marker_ptr marker = codec->marker_list; marker; marker = marker->next) {
    if (marker->marker != JPEG_APP0 + 1) continue;
    const int orientation = exif_orientation(marker->data, marker->data_length);
    if (orientation != 0) return orientation;
  }
  return kOrientationUpright;
}

// Scanlines are read a band at a time, so that a quarter turn writes runs
// of pixels rather than single pixels across the upright picture.
constexpr int kBandRows = 16;

static void copy_scanlines(jpeg_decompress_struct* codec, const UprightPlacement& place,
                           std::uint8_t* pixels) {
  const int scanline = static_cast<int>(codec->output_width) * codec->output_components;
  JSAMPARRAY band = (*codec->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(codec),
                                                JPOOL_IMAGE, scanline, kBandRows);
  while (codec->output_scanline < codec->output_height) {
    const int first = static_cast<int>(codec->output_scanline);
    int rows = 0;
    while (rows < kBandRows && codec->output_scanline < codec->output_height)
      rows += static_cast<int>(jpeg_read_scanlines(codec, band + rows, kBandRows - rows));
    place_scanlines(place, first, rows, band, pixels);
  }
}

// The bytes that pad each row to 4 are cleared, so that a writer that copies
// whole rows never writes what the allocator left there.
static void clear_row_padding(const UprightPlacement& place, std::uint8_t* pixels) {
  const int used = place.width * place.components;
  for (int y = 0; y < place.height; ++y)
    std::memset(pixels + static_cast<size_t>(y) * place.row_bytes + used, 0,
                static_cast<size_t>(place.row_bytes - used));
}

// Everything between the decompressor's creation and the end of decoding;
// the library's errors jump out of it to load_jpeg_as. Returns 1, or 0 after
// a failure it has reported.
static int decode_picture(jpeg_decompress_struct* codec, std::FILE* file, const char* path,
                          const JpegDecoding& how, std::uint8_t** pixels, int* width,
                          int* height, int* components) {
  read_header(codec, file);
  const int orientation = how.upright ? marker_orientation(codec) : kOrientationUpright;
  codec->scale_num = 1;
  codec->scale_denom = static_cast<unsigned int>(how.shrink);
  jpeg_calc_output_dimensions(codec);
  // The upright picture's rows are what must fit.
  const int turned = orientation_swaps_sides(orientation);
  const JDIMENSION across = turned ? codec->output_height : codec->output_width;
  const JDIMENSION down = turned ? codec->output_width : codec->output_height;
  if (!padded_image_fits(static_cast<long long>(across) * codec->output_components, down)) {
    std::fprintf(stderr, "%s: picture too large (%u x %u pixels)\n", path, across, down);
    return 0;
  }
  jpeg_start_decompress(codec);
  const UprightPlacement place =
      upright_placement(orientation, static_cast<int>(codec->output_width),
                        static_cast<int>(codec->output_height), codec->output_components);
  *width = place.width;
  *height = place.height;
  *components = codec->output_components;
  *pixels = static_cast<std::uint8_t*>(
      allocate_large(static_cast<size_t>(place.row_bytes) * place.height));
  if (!*pixels) {
    std::fprintf(stderr, "%s: out of memory for a %d x %d picture\n", path, *width, *height);
    return 0;
  }
  clear_row_padding(place, *pixels);
  copy_scanlines(codec, place, *pixels);
  jpeg_finish_decompress(codec);
  return 1;
}

int load_jpeg_as(const char* path, const JpegDecoding& how, std::uint8_t** pixels, int* width,
                 int* height, int* components) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "can't open %s\n", path);
    return 0;
  }
  jpeg_decompress_struct codec{};
  JpegErrorTrap trap;
  codec.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_jpeg_error;
  if (setjmp(trap.return_point)) {
    jpeg_destroy_decompress(&codec);
    std::fclose(file);
    return 0;
  }
  const int ok = decode_picture(&codec, file, path, how, pixels, width, height, components);
  jpeg_destroy_decompress(&codec);
  std::fclose(file);
  return ok;
}

int load_jpeg(const char* path, std::uint8_t** pixels, int* width, int* height,
              int* components) {
  return load_jpeg_as(path, JpegDecoding{}, pixels, width, height, components);
}

static void on_quiet_message(j_common_ptr) {}

int read_jpeg_header(const char* path, JpegHeader* header) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  jpeg_decompress_struct codec{};
  JpegErrorTrap trap;
  codec.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_jpeg_error;
  trap.manager.output_message = on_quiet_message;
  if (setjmp(trap.return_point)) {
    jpeg_destroy_decompress(&codec);
    std::fclose(file);
    return 0;
  }
  read_header(&codec, file);
  jpeg_calc_output_dimensions(&codec);
  header->width = static_cast<int>(codec.image_width);
  header->height = static_cast<int>(codec.image_height);
  header->components = codec.output_components;
  header->orientation = marker_orientation(&codec);
  jpeg_destroy_decompress(&codec);
  std::fclose(file);
  return 1;
}

// Creates the compressor and encodes every row, the top of the picture (the
// last buffer row) first. Returns 1, or 0 when the library reported an error,
// which it has already printed.
static int compress_file(jpeg_compress_struct* codec, JpegErrorTrap* trap, std::FILE* file,
                         int quality, const std::uint8_t* pixels, int width, int height) {
  if (setjmp(trap->return_point)) return 0;
  jpeg_create_compress(codec);
  jpeg_stdio_dest(codec, file);
  codec->image_width = static_cast<JDIMENSION>(width);
  codec->image_height = static_cast<JDIMENSION>(height);
  codec->input_components = 3;
  codec->in_color_space = JCS_RGB;
  jpeg_set_defaults(codec);
  jpeg_set_quality(codec, quality, TRUE);
  jpeg_start_compress(codec, TRUE);
  const int stride = rgb_row_stride(width);
  while (codec->next_scanline < codec->image_height) {
    const int from_top = static_cast<int>(codec->next_scanline);
    JSAMPROW row =
        const_cast<JSAMPROW>(pixels + static_cast<size_t>(height - 1 - from_top) * stride);
    jpeg_write_scanlines(codec, &row, 1);
  }
  jpeg_finish_compress(codec);
  return 1;
}

int write_jpeg(const char* path, int quality, const std::uint8_t* pixels, int width,
               int height) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "can't open %s\n", path);
    return 0;
  }
  // Only a regular file that we failed to fill is removed: a device or pipe
  // named as the output is never unlinked.
  const int regular = is_regular_file(file);
  jpeg_compress_struct codec{};
  JpegErrorTrap trap;
  codec.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_jpeg_error;
  int ok = compress_file(&codec, &trap, file, quality, pixels, width, height);
  jpeg_destroy_compress(&codec);
  // Buffered bytes reach the disk at fclose, so a full disk may show only here.
  if (std::fclose(file) != 0 && ok) {
    std::perror(path);
    ok = 0;
  }
  if (!ok && regular) std::remove(path);
  return ok;
}
