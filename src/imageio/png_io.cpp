// PNG reading and writing through libpng, from stdio files or memory, with
// libpng's transformations doing the expanding and narrowing. Library errors
// jump back to the frame that set the jump buffer, so neither a damaged
// picture nor a failed capture ends the process.
#include "imageio/png_io.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "base/large_buffer.h"
#include "base/rgb_image.h"
#include "imageio/safe_write.h"

int has_png_signature(const std::uint8_t* bytes, long count) {
  if (count < kPngSignatureBytes) return 0;
  return png_sig_cmp(bytes, 0, kPngSignatureBytes) == 0;
}

// What the error handlers fill; reached through libpng's error pointer.
struct PngErrorContext {
  Failure* why;
  const char* failure;  // "can't read the PNG picture" or "can't write the PNG file"
  std::FILE* output;    // writing: the file the bytes go to
  int said;             // 1: the failure is in why already (a write error)
};

[[noreturn]] static void on_png_error(png_structp png, png_const_charp message) {
  const PngErrorContext* context = static_cast<const PngErrorContext*>(png_get_error_ptr(png));
  if (!context->said) fail(context->why, "%s: %s", context->failure, message);
  png_longjmp(png, 1);
}

// libpng's own stdio writing says only "Write Error"; a failed write says
// the system's reason in the words every writer uses.
static void write_output(png_structp png, png_bytep data, png_size_t length) {
  PngErrorContext* context = static_cast<PngErrorContext*>(png_get_error_ptr(png));
  if (std::fwrite(data, 1, length, context->output) == length) return;
  fail_errno(context->why, errno, "can't write the file");
  context->said = 1;
  png_error(png, "");
}

static void flush_output(png_structp) {}

// Warnings are about things libpng decodes around (a damaged text chunk, a
// colour profile it does not trust); the picture itself is fine.
static void on_png_warning(png_structp, png_const_charp) {}

// Where the compressed bytes come from: a stdio file or memory.
struct PngInput {
  std::FILE* file;
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t at;  // bytes of memory read so far
};

// libpng's own stdio reading says only "Read Error", also when the file is
// merely cut short, which is the usual damage.
static void read_input(png_structp png, png_bytep data, png_size_t length) {
  PngInput* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (input->file) {
    if (std::fread(data, 1, length, input->file) == length) return;
    png_error(png, std::ferror(input->file) ? std::strerror(errno) : "the file ends too early");
  }
  if (length > input->size - input->at) png_error(png, "the file ends too early");
  std::memcpy(data, input->bytes + input->at, length);
  input->at += length;
}

// Everything the decoding needs that must outlive a jump back: kept in
// memory the setjmp frame does not own, never in its locals.
struct PngDecoding {
  png_structp png;
  png_infop info;
  Picture* picture;      // being filled, bottom row first; owned by the caller's frame
  int max_megapixels;    // the picture budget
  std::uint8_t* rgba;    // alpha pictures: decoded rows, one reused unless interlaced
  png_bytep* rows;       // interlaced pictures: where libpng puts each row, top first
  int width, height, components, channels, interlaced;
  int keep_alpha;        // 1: colour pictures come back RGBA, alpha kept
};

// The transformations that bring every colour picture to 8-bit RGB, with
// alpha where the file has transparency (always, when alpha is kept);
// greyscale stays grey.
static void choose_transformations(png_structp png, png_infop info, int keep_alpha) {
  const int colour_type = png_get_color_type(png, info);
  const int colour = colour_type & PNG_COLOR_MASK_COLOR;
  const int transparency = png_get_valid(png, info, PNG_INFO_tRNS);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (colour && transparency) png_set_tRNS_to_alpha(png);
  if (keep_alpha && colour && !transparency && !(colour_type & PNG_COLOR_MASK_ALPHA))
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_scale_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Whether alpha is laid over black after decoding, in RGBA rows of its own.
static int composites(const PngDecoding* d) { return d->channels == 4 && !d->keep_alpha; }

// Where libpng puts the row from_top rows below the top: straight into the
// picture, or for alpha pictures composited over black into RGBA rows of
// their own.
static png_bytep decoded_row(const PngDecoding* d, int from_top) {
  if (composites(d))
    return d->rgba + 4 * static_cast<std::size_t>(d->width) * (d->interlaced ? from_top : 0);
  return d->picture->row(d->height - 1 - from_top);
}

// The picture's buffer and what the decoding needs besides.
static bool allocate_buffers(PngDecoding* d, Failure* why) {
  if (!allocate_picture(d->width, d->height, d->components, d->picture, why)) return false;
  const std::size_t rgba_rows = !composites(d) ? 0 : d->interlaced ? d->height : 1;
  if (rgba_rows)
    d->rgba = static_cast<std::uint8_t*>(allocate_large(4 * rgba_rows * d->width));
  if (d->interlaced) d->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * d->height));
  if ((rgba_rows && !d->rgba) || (d->interlaced && !d->rows))
    return fail(why, "out of memory for a %d x %d picture", d->width, d->height);
  for (int from_top = 0; d->interlaced && from_top < d->height; ++from_top)
    d->rows[from_top] = decoded_row(d, from_top);
  return true;
}

void composite_over_black(const std::uint8_t* rgba, int width, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x, rgba += 4, rgb += 3)
    for (int c = 0; c < 3; ++c)
      rgb[c] = static_cast<std::uint8_t>((rgba[c] * rgba[3] + 127) / 255);
}

static void composite_row(const PngDecoding* d, int from_top) {
  composite_over_black(decoded_row(d, from_top), d->width,
                       d->picture->row(d->height - 1 - from_top));
}

// An interlaced picture arrives in passes over the whole of it; any other a
// row at a time, so that an alpha picture needs just one row of its own.
static void read_rows(PngDecoding* d) {
  if (d->interlaced) png_read_image(d->png, d->rows);
  for (int from_top = 0; from_top < d->height; ++from_top) {
    if (!d->interlaced) png_read_row(d->png, decoded_row(d, from_top), nullptr);
    if (composites(d)) composite_row(d, from_top);
  }
}

// Reads the header, checks the size, decodes every row. Returns false after
// a failure it has filled in. Holds no local that matters after the jump.
static bool decode_png(PngDecoding* d, PngInput* input, Failure* why) {
  if (setjmp(png_jmpbuf(d->png))) return false;
  png_set_read_fn(d->png, input, read_input);
  // Any size the format allows gets past the header, so that every picture
  // too large meets the one size rule rather than libpng's own limits.
  png_set_user_limits(d->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(d->png, d->info);
  const long long width = png_get_image_width(d->png, d->info);
  const long long height = png_get_image_height(d->png, d->info);
  if (!picture_size_fits(width, height, 3, why) ||
      !picture_within_budget(width, height, d->max_megapixels, why))
    return false;
  choose_transformations(d->png, d->info, d->keep_alpha);
  d->width = static_cast<int>(png_get_image_width(d->png, d->info));
  d->height = static_cast<int>(png_get_image_height(d->png, d->info));
  d->channels = png_get_channels(d->png, d->info);
  d->components = d->channels == 4 && d->keep_alpha ? 4 : d->channels >= 3 ? 3 : d->channels;
  d->interlaced = png_get_interlace_type(d->png, d->info) != PNG_INTERLACE_NONE;
  if (!allocate_buffers(d, why)) return false;
  read_rows(d);
  png_read_end(d->png, nullptr);
  return true;
}

static bool read_png_input(PngInput* input, int keep_alpha, int max_megapixels,
                           Picture* picture, Failure* why) {
  PngErrorContext context = {why, "can't read the PNG picture", nullptr, 0};
  Picture decoded;
  PngDecoding d{};
  d.picture = &decoded;
  d.keep_alpha = keep_alpha;
  d.max_megapixels = max_megapixels;
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
  if (d.png) d.info = png_create_info_struct(d.png);
  bool ok = d.png && d.info;
  if (!ok) fail(why, "out of memory for the PNG reader");
  if (ok) ok = decode_png(&d, input, why);
  png_destroy_read_struct(&d.png, &d.info, nullptr);
  std::free(d.rgba);
  std::free(d.rows);
  if (ok) *picture = std::move(decoded);
  return ok;
}

static bool read_png_file(const char* path, int keep_alpha, int max_megapixels,
                          Picture* picture, Failure* why) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return fail_errno(why, errno, "can't open the PNG picture");
  PngInput input = {file, nullptr, 0, 0};
  const bool ok = read_png_input(&input, keep_alpha, max_megapixels, picture, why);
  std::fclose(file);
  return ok;
}

bool read_png(const char* path, int max_megapixels, Picture* picture, Failure* why) {
  return read_png_file(path, 0, max_megapixels, picture, why);
}

bool read_png_with_alpha(const char* path, Picture* picture, Failure* why) {
  return read_png_file(path, 1, kMaxMegapixelsRange.start, picture, why);
}

bool read_png_rgba(const char* path, int max_megapixels, Picture* picture, Failure* why) {
  return read_png_file(path, 1, max_megapixels, picture, why);
}

bool read_png_memory(const std::uint8_t* bytes, std::size_t size, int max_megapixels,
                     Picture* picture, Failure* why) {
  PngInput input = {nullptr, bytes, size, 0};
  return read_png_input(&input, 0, max_megapixels, picture, why);
}

bool read_png_memory_rgba(const std::uint8_t* bytes, std::size_t size, int max_megapixels,
                          Picture* picture, Failure* why) {
  PngInput input = {nullptr, bytes, size, 0};
  return read_png_input(&input, 1, max_megapixels, picture, why);
}

// What a writer hands libpng: the size and form, and each row, bottom row
// first as both Picture and SampleImage keep them.
struct PngRows {
  int width = 0, height = 0;
  int bit_depth = 8;  // 16-bit samples are in the machine's order
  int colour_type = PNG_COLOR_TYPE_RGB;
  const std::uint8_t* (*row)(const void* image, int y) = nullptr;
  const void* image = nullptr;
};

// Encodes every row, the top of the picture (the last buffer row) first,
// passed in place. Returns false after a library error it has filled in.
static bool encode_rows(png_structp png, png_infop info, const PngRows& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, nullptr, write_output, flush_output);
  // A capture holds up the window while it is written. The Sub filter at
  // level 3 writes a 1080p relief about three times as fast as libpng's
  // defaults (adaptive filters, level 6), in a file a tenth larger at most.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
               static_cast<png_uint_32>(rows.height), rows.bit_depth, rows.colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG's 16-bit samples are big-endian.
  const std::uint16_t probe = 1;
  if (rows.bit_depth == 16 && *reinterpret_cast<const std::uint8_t*>(&probe) == 1)
    png_set_swap(png);
  for (int from_top = 0; from_top < rows.height; ++from_top)
    png_write_row(png, rows.row(rows.image, rows.height - 1 - from_top));
  png_write_end(png, info);
  return true;
}

static bool fill_png(std::FILE* file, const void* what, Failure* why) {
  PngErrorContext context = {why, "can't write the PNG file", file, 0};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  if (!ok) fail(why, "out of memory for the PNG writer");
  if (ok) ok = encode_rows(png, info, *static_cast<const PngRows*>(what));
  png_destroy_write_struct(&png, &info);
  return ok;
}

bool write_png(const char* path, const Picture& picture, Failure* why) {
  if (!is_rgb_picture(picture))
    return fail(why, "a PNG file can't hold a %d x %d picture", picture.width, picture.height);
  PngRows rows;
  rows.width = picture.width;
  rows.height = picture.height;
  rows.image = &picture;
  rows.row = [](const void* image, int y) { return static_cast<const Picture*>(image)->row(y); };
  return write_file_safely(path, fill_png, &rows, why);
}

static int colour_type_of(int channels) {
  static const int kTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                               PNG_COLOR_TYPE_RGB_ALPHA};
  return kTypes[channels - 1];
}

bool write_png_samples(const char* path, const SampleImage& image, Failure* why) {
  const int depth_ok = image.bit_depth == 8 || image.bit_depth == 16;
  if (!image.bytes || image.width < 1 || image.height < 1 || image.channels < 1 ||
      image.channels > 4 || !depth_ok)
    return fail(why, "a PNG file can't hold this %d x %d map", image.width, image.height);
  PngRows rows;
  rows.width = image.width;
  rows.height = image.height;
  rows.bit_depth = image.bit_depth;
  rows.colour_type = colour_type_of(image.channels);
  rows.image = &image;
  rows.row = [](const void* map, int y) { return static_cast<const SampleImage*>(map)->row(y); };
  return write_file_safely(path, fill_png, &rows, why);
}
