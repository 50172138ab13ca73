// PNG reading and writing through libpng, from and to stdio files, with
// libpng's transformations doing the expanding and narrowing. Library errors
// jump back to the frame that set the jump buffer, so neither a damaged
// picture nor a failed capture ends the process.
#include "imageio/png_io.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include <png.h>

#include "base/large_buffer.h"
#include "base/rgb_image.h"

int has_png_signature(const std::uint8_t* bytes, long count) {
  if (count < kPngSignatureBytes) return 0;
  return png_sig_cmp(bytes, 0, kPngSignatureBytes) == 0;
}

// What the error handlers need to name the file; reached through libpng's
// error pointer.
struct PngErrorContext {
  const char* path;
  const char* failure;  // "can't read the PNG picture" or "can't write the PNG file"
};

[[noreturn]] static void on_png_error(png_structp png, png_const_charp message) {
  const PngErrorContext* context = static_cast<const PngErrorContext*>(png_get_error_ptr(png));
  std::fprintf(stderr, "%s: %s: %s\n", context->path, context->failure, message);
  png_longjmp(png, 1);
}

// Warnings are about things libpng decodes around (a damaged text chunk, a
// colour profile it does not trust); the picture itself is fine.
static void on_png_warning(png_structp, png_const_charp) {}

// libpng's own stdio reading says only "Read Error", also when the file is
// merely cut short, which is the usual damage.
static void read_from_file(png_structp png, png_bytep data, png_size_t length) {
  std::FILE* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, file) == length) return;
  png_error(png, std::ferror(file) ? std::strerror(errno) : "the file ends too early");
}

// Everything the decoding needs that must outlive a jump back: kept in
// memory the setjmp frame does not own, never in its locals.
struct PngDecoding {
  png_structp png;
  png_infop info;
  const char* path;
  std::uint8_t* pixels;  // the RgbImage being filled, bottom row first
  std::uint8_t* rgba;    // alpha pictures: decoded rows, one reused unless interlaced
  png_bytep* rows;       // interlaced pictures: where libpng puts each row, top first
  int width, height, components, channels, interlaced;
};

// The transformations that bring every colour picture to 8-bit RGB, with
// alpha where the file has transparency; greyscale stays grey.
static void choose_transformations(png_structp png, png_infop info) {
  const int colour_type = png_get_color_type(png, info);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if ((colour_type & PNG_COLOR_MASK_COLOR) && png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_tRNS_to_alpha(png);
  png_set_scale_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// Refuses a picture too large to show or to hold; 0 when refused (said).
static int size_acceptable(const PngDecoding* d, png_uint_32 width, png_uint_32 height) {
  if (width <= static_cast<png_uint_32>(kPictureSideMax) &&
      height <= static_cast<png_uint_32>(kPictureSideMax) &&
      padded_image_fits(3LL * width, height))
    return 1;
  std::fprintf(stderr, "%s: picture too large (%u x %u pixels)\n", d->path,
               static_cast<unsigned>(width), static_cast<unsigned>(height));
  return 0;
}

static std::size_t picture_stride(const PngDecoding* d) {
  return padded_row_bytes(static_cast<long long>(d->width) * d->components);
}

// Where libpng puts the row from_top rows below the top: straight into the
// picture, or for alpha pictures into RGBA rows of their own.
static png_bytep decoded_row(const PngDecoding* d, int from_top) {
  if (d->channels == 4)
    return d->rgba + 4 * static_cast<std::size_t>(d->width) * (d->interlaced ? from_top : 0);
  return d->pixels + picture_stride(d) * (d->height - 1 - from_top);
}

// The picture's buffer and what the decoding needs besides. 0 when memory
// ran out (said).
static int allocate_buffers(PngDecoding* d) {
  const std::size_t rgba_rows = d->channels != 4 ? 0 : d->interlaced ? d->height : 1;
  d->pixels = static_cast<std::uint8_t*>(allocate_large(picture_stride(d) * d->height));
  if (rgba_rows)
    d->rgba = static_cast<std::uint8_t*>(allocate_large(4 * rgba_rows * d->width));
  if (d->interlaced) d->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * d->height));
  if (!d->pixels || (rgba_rows && !d->rgba) || (d->interlaced && !d->rows)) {
    std::fprintf(stderr, "%s: out of memory for a %d x %d picture\n", d->path, d->width,
                 d->height);
    return 0;
  }
  for (int from_top = 0; d->interlaced && from_top < d->height; ++from_top)
    d->rows[from_top] = decoded_row(d, from_top);
  return 1;
}

// Alpha over black: each colour channel weighted by alpha, rounded.
static void composite_row(const PngDecoding* d, int from_top) {
  const std::uint8_t* in = decoded_row(d, from_top);
  std::uint8_t* out = d->pixels + picture_stride(d) * (d->height - 1 - from_top);
  for (int x = 0; x < d->width; ++x, in += 4, out += 3)
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((in[c] * in[3] + 127) / 255);
}

// An interlaced picture arrives in passes over the whole of it; any other a
// row at a time, so that an alpha picture needs just one row of its own.
static void read_rows(PngDecoding* d) {
  if (d->interlaced) png_read_image(d->png, d->rows);
  for (int from_top = 0; from_top < d->height; ++from_top) {
    if (!d->interlaced) png_read_row(d->png, decoded_row(d, from_top), nullptr);
    if (d->channels == 4) composite_row(d, from_top);
  }
}

// The padding at the end of each row carries nothing, but writers copy whole
// rows: zeros, rather than whatever the allocator left there.
static void clear_padding(PngDecoding* d) {
  const std::size_t used = static_cast<std::size_t>(d->width) * d->components;
  const std::size_t stride = picture_stride(d);
  for (int row = 0; row < d->height; ++row)
    std::memset(d->pixels + stride * row + used, 0, stride - used);
}

// Reads the header, checks the size, decodes every row. Returns 1, or 0
// after a reported failure. Holds no local that matters after the jump.
static int decode_png(PngDecoding* d, std::FILE* file) {
  if (setjmp(png_jmpbuf(d->png))) return 0;
  png_set_read_fn(d->png, file, read_from_file);
  // Any size the format allows gets past the header, so that every picture
  // too large meets the one refusal below rather than libpng's own limits.
  png_set_user_limits(d->png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(d->png, d->info);
  if (!size_acceptable(d, png_get_image_width(d->png, d->info),
                       png_get_image_height(d->png, d->info)))
    return 0;
  choose_transformations(d->png, d->info);
  d->width = static_cast<int>(png_get_image_width(d->png, d->info));
  d->height = static_cast<int>(png_get_image_height(d->png, d->info));
  d->channels = png_get_channels(d->png, d->info);
  d->components = d->channels >= 3 ? 3 : d->channels;
  d->interlaced = png_get_interlace_type(d->png, d->info) != PNG_INTERLACE_NONE;
  if (!allocate_buffers(d)) return 0;
  read_rows(d);
  png_read_end(d->png, nullptr);
  clear_padding(d);
  return 1;
}

int load_png(const char* path, std::uint8_t** pixels, int* width, int* height,
             int* components) {
  *pixels = nullptr;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
    return 0;
  }
  PngErrorContext context = {path, "can't read the PNG picture"};
  PngDecoding d{};
  d.path = path;
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
  if (d.png) d.info = png_create_info_struct(d.png);
  int ok = d.png && d.info;
  if (!ok) std::fprintf(stderr, "%s: out of memory for the PNG reader\n", path);
  if (ok) ok = decode_png(&d, file);
  png_destroy_read_struct(&d.png, &d.info, nullptr);
  std::fclose(file);
  std::free(d.rgba);
  std::free(d.rows);
  if (!ok) {
    std::free(d.pixels);
    return 0;
  }
  *pixels = d.pixels;
  *width = d.width;
  *height = d.height;
  *components = d.components;
  return 1;
}

static int is_regular_file(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

// Encodes every row, the top of the picture (the last buffer row) first,
// passed in place. Returns 1, or 0 after a reported library error.
static int encode_png(png_structp png, png_infop info, std::FILE* file,
                      const std::uint8_t* pixels, int width, int height) {
  if (setjmp(png_jmpbuf(png))) return 0;
  png_init_io(png, file);
  // A capture holds up the window while it is written. The Sub filter at
  // level 3 writes a 1080p relief about three times as fast as libpng's
  // defaults (adaptive filters, level 6), in a file a tenth larger at most.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = rgb_row_stride(width);
  for (int from_top = 0; from_top < height; ++from_top)
    png_write_row(png, pixels + stride * (height - 1 - from_top));
  png_write_end(png, info);
  return 1;
}

int write_png(const char* path, const std::uint8_t* pixels, int width, int height) {
  if (!rgb_image_fits(width, height)) {
    std::fprintf(stderr, "%s: can't write the PNG file: no picture of %d x %d pixels\n", path,
                 width, height);
    return 0;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::fprintf(stderr, "%s: can't create the PNG file: %s\n", path, std::strerror(errno));
    return 0;
  }
  // Only a regular file that we failed to fill is removed: a device or pipe
  // named as the output is never unlinked.
  const int regular = is_regular_file(file);
  PngErrorContext context = {path, "can't write the PNG file"};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  int ok = png && info;
  if (!ok) std::fprintf(stderr, "%s: out of memory for the PNG writer\n", path);
  if (ok) ok = encode_png(png, info, file, pixels, width, height);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes reach the disk at fclose, so a full disk may show only here.
  if (std::fclose(file) != 0 && ok) {
    std::perror(path);
    ok = 0;
  }
  if (!ok && regular) std::remove(path);
  return ok;
}
