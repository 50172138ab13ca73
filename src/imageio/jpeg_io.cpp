// JPEG reading and writing through libjpeg, one band of scanlines at a
// time, from a stdio file or from memory. Library errors jump back to the
// caller's frame, so neither a damaged picture nor a failed capture ends the
// process, and the library's messages become reasons rather than lines on
// standard error.
#include "imageio/jpeg_io.h"

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "base/rgb_image.h"
#include "imageio/orientation.h"
#include "imageio/safe_write.h"

// The library's error manager first, so the pointer the library hands to
// the handlers also reaches the jump buffer and the failure being filled.
struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf return_point;
  Failure* why;   // where messages go; null to drop them
  int as_is;      // 1: the library's messages as they stand (reading)
  int said;       // 1: the failure is in why already (a write error)
};

[[noreturn]] static void on_jpeg_error(j_common_ptr codec) {
  JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(codec->err);
  (*codec->err->output_message)(codec);
  std::longjmp(trap->return_point, 1);
}

static void on_jpeg_message(j_common_ptr codec) {
  const JpegErrorTrap* trap = reinterpret_cast<const JpegErrorTrap*>(codec->err);
  if (!trap->why || trap->said) return;
  char message[JMSG_LENGTH_MAX];
  (*codec->err->format_message)(codec, message);
  if (trap->as_is)
    fail_as_is(trap->why, "%s", message);
  else
    fail(trap->why, "%s", message);
}

static void set_up_trap(JpegErrorTrap* trap, Failure* why, int as_is) {
  jpeg_std_error(&trap->manager);
  trap->manager.error_exit = on_jpeg_error;
  trap->manager.output_message = on_jpeg_message;
  trap->why = why;
  trap->as_is = as_is;
  trap->said = 0;
}

// Where the compressed bytes come from: a stdio file or memory.
struct JpegInput {
  std::FILE* file;
  const std::uint8_t* bytes;
  std::size_t size;
};

// Creates the decompressor and reads the header, keeping the APP1 markers,
// where cameras put their EXIF data.
static void read_header(jpeg_decompress_struct* codec, const JpegInput& input) {
  jpeg_create_decompress(codec);
  if (input.file)
    jpeg_stdio_src(codec, input.file);
  else
    jpeg_mem_src(codec, input.bytes, static_cast<unsigned long>(input.size));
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

// Everything between the decompressor's creation and the end of decoding;
// the library's errors jump out of it to decode_jpeg. The picture lives in
// the caller's frame, so that nothing here needs unwinding.
static bool decode_picture(jpeg_decompress_struct* codec, const JpegInput& input,
                           const JpegDecoding& how, Picture* picture, Failure* why) {
  read_header(codec, input);
  const int orientation = how.upright ? marker_orientation(codec) : kOrientationUpright;
  codec->scale_num = 1;
  codec->scale_denom = static_cast<unsigned int>(how.shrink);
  jpeg_calc_output_dimensions(codec);
  // The upright picture's size is what must fit.
  const int turned = orientation_swaps_sides(orientation);
  const JDIMENSION across = turned ? codec->output_height : codec->output_width;
  const JDIMENSION down = turned ? codec->output_width : codec->output_height;
  if (!picture_size_fits(across, down, codec->output_components, why)) return false;
  // The budget counts the picture as stored, whatever the shrinking: a header
  // that claims too much is refused even when its decoded share would fit.
  if (!picture_within_budget(codec->image_width, codec->image_height, how.max_megapixels, why))
    return false;
  jpeg_start_decompress(codec);
  const UprightPlacement place =
      upright_placement(orientation, static_cast<int>(codec->output_width),
                        static_cast<int>(codec->output_height), codec->output_components);
  if (!allocate_picture(place.width, place.height, place.components, picture, why))
    return false;
  copy_scanlines(codec, place, picture->pixels.get());
  jpeg_finish_decompress(codec);
  return true;
}

static bool decode_jpeg(const JpegInput& input, const JpegDecoding& how, Picture* picture,
                        Failure* why) {
  jpeg_decompress_struct codec{};
  JpegErrorTrap trap;
  set_up_trap(&trap, why, 1);
  codec.err = &trap.manager;
  if (setjmp(trap.return_point)) {
    jpeg_destroy_decompress(&codec);
    return false;
  }
  const bool ok = decode_picture(&codec, input, how, picture, why);
  jpeg_destroy_decompress(&codec);
  return ok;
}

bool read_jpeg(const char* path, const JpegDecoding& how, Picture* picture, Failure* why) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return fail_as_is(why, "can't open %s", path);
  Picture decoded;
  const bool ok = decode_jpeg({file, nullptr, 0}, how, &decoded, why);
  std::fclose(file);
  if (ok) *picture = std::move(decoded);
  return ok;
}

bool read_jpeg_memory(const std::uint8_t* bytes, std::size_t size, const JpegDecoding& how,
                      Picture* picture, Failure* why) {
  Picture decoded;
  const bool ok = decode_jpeg({nullptr, bytes, size}, how, &decoded, why);
  if (ok) *picture = std::move(decoded);
  return ok;
}

static bool peek_header(const JpegInput& input, JpegHeader* header) {
  jpeg_decompress_struct codec{};
  JpegErrorTrap trap;
  set_up_trap(&trap, nullptr, 0);
  codec.err = &trap.manager;
  if (setjmp(trap.return_point)) {
    jpeg_destroy_decompress(&codec);
    return false;
  }
  read_header(&codec, input);
  jpeg_calc_output_dimensions(&codec);
  header->width = static_cast<int>(codec.image_width);
  header->height = static_cast<int>(codec.image_height);
  header->components = codec.output_components;
  header->orientation = marker_orientation(&codec);
  jpeg_destroy_decompress(&codec);
  return true;
}

bool read_jpeg_header(const char* path, JpegHeader* header) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  const bool ok = peek_header({file, nullptr, 0}, header);
  std::fclose(file);
  return ok;
}

bool read_jpeg_header_memory(const std::uint8_t* bytes, std::size_t size, JpegHeader* header) {
  return peek_header({nullptr, bytes, size}, header);
}

// The destination: libjpeg's stdio one, but a failed write says the
// system's reason in the words every writer uses, rather than the library's
// "Output file write error".
constexpr std::size_t kOutputBytes = 1 << 16;

struct JpegFileDestination {
  jpeg_destination_mgr manager;  // first, so the library's pointer reaches the rest
  std::FILE* file;
  JOCTET buffer[kOutputBytes];
};

static void start_output(j_compress_ptr codec) {
  JpegFileDestination* d = reinterpret_cast<JpegFileDestination*>(codec->dest);
  d->manager.next_output_byte = d->buffer;
  d->manager.free_in_buffer = kOutputBytes;
}

static void put_bytes(j_compress_ptr codec, std::size_t count) {
  const JpegFileDestination* d = reinterpret_cast<const JpegFileDestination*>(codec->dest);
  if (std::fwrite(d->buffer, 1, count, d->file) == count) return;
  JpegErrorTrap* trap = reinterpret_cast<JpegErrorTrap*>(codec->err);
  fail_errno(trap->why, errno, "can't write the file");
  trap->said = 1;
  ERREXIT(codec, JERR_FILE_WRITE);
}

static boolean flush_full_buffer(j_compress_ptr codec) {
  put_bytes(codec, kOutputBytes);
  start_output(codec);
  return TRUE;
}

static void flush_last_bytes(j_compress_ptr codec) {
  put_bytes(codec, kOutputBytes - codec->dest->free_in_buffer);
}

static void set_destination(j_compress_ptr codec, JpegFileDestination* destination,
                            std::FILE* file) {
  destination->file = file;
  destination->manager.init_destination = start_output;
  destination->manager.empty_output_buffer = flush_full_buffer;
  destination->manager.term_destination = flush_last_bytes;
  codec->dest = &destination->manager;
}

struct JpegOutput {
  const Picture* picture;
  int quality;
};

// Creates the compressor and encodes every row, the top of the picture (the
// last buffer row) first. Returns false when the library reported an error.
static bool compress_file(jpeg_compress_struct* codec, JpegErrorTrap* trap,
                          JpegFileDestination* destination, std::FILE* file,
                          const JpegOutput& out) {
  if (setjmp(trap->return_point)) return false;
  jpeg_create_compress(codec);
  set_destination(codec, destination, file);
  const Picture& picture = *out.picture;
  codec->image_width = static_cast<JDIMENSION>(picture.width);
  codec->image_height = static_cast<JDIMENSION>(picture.height);
  codec->input_components = 3;
  codec->in_color_space = JCS_RGB;
  jpeg_set_defaults(codec);
  jpeg_set_quality(codec, out.quality, TRUE);
  jpeg_start_compress(codec, TRUE);
  while (codec->next_scanline < codec->image_height) {
    const int from_top = static_cast<int>(codec->next_scanline);
    JSAMPROW row = const_cast<JSAMPROW>(picture.row(picture.height - 1 - from_top));
    jpeg_write_scanlines(codec, &row, 1);
  }
  jpeg_finish_compress(codec);
  return true;
}

static bool fill_jpeg(std::FILE* file, const void* what, Failure* why) {
  jpeg_compress_struct codec{};
  JpegErrorTrap trap;
  set_up_trap(&trap, why, 0);
  codec.err = &trap.manager;
  // Held outside the setjmp frame, and large: the library's own buffer is
  // a few kilobytes, this one fewer writes for a large picture.
  OwnedBlock<JpegFileDestination> destination(
      static_cast<JpegFileDestination*>(std::malloc(sizeof(JpegFileDestination))));
  if (!destination) return fail(why, "out of memory for the JPEG writer");
  const bool ok =
      compress_file(&codec, &trap, destination.get(), file, *static_cast<const JpegOutput*>(what));
  jpeg_destroy_compress(&codec);
  return ok;
}

bool write_jpeg(const char* path, const Picture& picture, int quality, Failure* why) {
  if (!is_rgb_picture(picture) || picture.width > JPEG_MAX_DIMENSION ||
      picture.height > JPEG_MAX_DIMENSION)
    return fail(why, "a JPEG file can't hold a %d x %d picture", picture.width, picture.height);
  const JpegOutput out = {&picture, quality};
  return write_file_safely(path, fill_jpeg, &out, why);
}
