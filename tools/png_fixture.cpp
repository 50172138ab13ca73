// PNG fixtures: see png_fixture.h. The samples are packed into rows as the
// format stores them (several to a byte below 8 bits, big-endian at 16) and
// handed to libpng, which filters, compresses and interlaces them.
#include "png_fixture.h"

#include <csetjmp>
#include <cstring>

#include <png.h>
#include <zlib.h>

int png_fixture_channels(int colour_type) {
  switch (colour_type) {
    case kPngGreyAlpha: return 2;
    case kPngRgb: return 3;
    case kPngRgba: return 4;
    // Greyscale and palette pictures have one sample per pixel; for a palette it is the entry's
    // index.
    default: return 1;
  }
}

// The samples of each row, packed.
static std::vector<std::uint8_t> packed_rows(const PngFixture& f, std::size_t* row_bytes) {
  // Rows start on a byte boundary, so the bit count is rounded up: 5 samples of 2 bits are 10
  // bits, (10 + 7) / 8 = 2 bytes.
  const std::size_t per_row =
      static_cast<std::size_t>(f.width) * png_fixture_channels(f.colour_type);
  *row_bytes = (per_row * f.bit_depth + 7) / 8;
  // The zero fill matters below 8 bits, where samples are ORed in and the unused bits ending a row
  // stay 0.
  std::vector<std::uint8_t> rows(*row_bytes * f.height, 0);
  for (int y = 0; y < f.height; ++y) {
    std::uint8_t* row = &rows[*row_bytes * y];
    for (std::size_t i = 0; i < per_row; ++i) {
      const std::uint16_t sample = f.samples[per_row * y + i];
      if (f.bit_depth == 16) {
        row[2 * i] = static_cast<std::uint8_t>(sample >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(sample);
      } else if (f.bit_depth == 8) {
        row[i] = static_cast<std::uint8_t>(sample);
      } else {
        const std::size_t bit = i * f.bit_depth;
        // The leftmost sample takes the highest bits: at depth 2, sample 1 starts at bit 2 and
        // shifts by 8 - 2 - 2 = 4. A sample too large for the depth would spill into its left
        // neighbour.
        row[bit / 8] |= static_cast<std::uint8_t>(sample << (8 - f.bit_depth - bit % 8));
      }
    }
  }
  return rows;
}

static void append_to_vector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The output is in memory, so there is nothing to flush; given a null pointer instead, libpng
// would fall back to its own flush, which expects a FILE.
static void no_flush(png_structp) {}

static void set_transparency(png_structp png, png_infop info, const PngFixture& f) {
  if (!f.palette_alpha.empty())
    png_set_tRNS(png, info, f.palette_alpha.data(), static_cast<int>(f.palette_alpha.size()),
                 nullptr);
  if (f.transparent.empty()) return;
  png_color_16 colour{};
  // One value is a grey level, three are red, green and blue.
  colour.gray = f.transparent[0];
  if (f.transparent.size() == 3) {
    colour.red = f.transparent[0];
    colour.green = f.transparent[1];
    colour.blue = f.transparent[2];
  }
  png_set_tRNS(png, info, nullptr, 0, &colour);
}

// Holds nothing that matters after a jump: the rows and the output are the
// caller's.
static int encode(png_structp png, png_infop info, const PngFixture& f, png_bytepp rows,
                  std::vector<std::uint8_t>* out) {
  // An error in any libpng call below lands here, perhaps with part of the file already in out;
  // encode_png_fixture clears it.
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_write_fn(png, out, append_to_vector, no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height),
               f.bit_depth, f.colour_type,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (f.colour_type == kPngPalette)
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(f.palette.data()),
                 static_cast<int>(f.palette.size() / 3));
  set_transparency(png, info, f);
  png_write_info(png, info);
  // Runs all the Adam7 passes itself when interlacing is on, so rows always hold the whole
  // picture.
  png_write_image(png, rows);
  png_write_end(png, info);
  return 1;
}

std::vector<std::uint8_t> encode_png_fixture(const PngFixture& f) {
  std::vector<std::uint8_t> out;
  const std::size_t needed =
      static_cast<std::size_t>(f.width) * f.height * png_fixture_channels(f.colour_type);
  // packed_rows indexes samples unchecked, so the count must match exactly: 2 x 2 RGB needs 12.
  if (f.width <= 0 || f.height <= 0 || f.samples.size() != needed) return out;
  std::size_t row_bytes = 0;
  std::vector<std::uint8_t> rows = packed_rows(f, &row_bytes);
  std::vector<png_bytep> pointers(f.height);
  for (int y = 0; y < f.height; ++y) pointers[y] = &rows[row_bytes * y];
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const int ok = png && info && encode(png, info, f, pointers.data(), &out);
  // Also reached when creation failed; libpng accepts null structures here.
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

// Repeatable samples, interleaved by channel. The modulus is a power of two, so unsigned
// wrap-around does no harm: at 8 bits, x = 1, y = 1, c = 0 gives (177 + 55) % 256 = 232.
std::vector<std::uint16_t> png_fixture_pattern(int width, int height, int channels,
                                               int bit_depth) {
  std::vector<std::uint16_t> samples;
  const std::uint32_t limit = 1u << bit_depth;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        samples.push_back(static_cast<std::uint16_t>(
            (static_cast<std::uint32_t>(x) * 2654435761u + y * 40503u + c * 9973u) % limit));
  return samples;
}

static std::uint32_t big_endian(const std::vector<std::uint8_t>& file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 |
         file[at + 3];
}

static void put_big_endian(std::vector<std::uint8_t>* file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Returns the offset of the chunk's length field, or 0 if there is none, since the signature fills
// the first 8 bytes. Each step skips length, type and CRC (12 bytes) plus the data: from IHDR at
// 8, with 13 data bytes, to 33.
std::size_t find_png_chunk(const std::vector<std::uint8_t>& file, const char* type) {
  for (std::size_t at = 8; at + 12 <= file.size(); at += 12 + big_endian(file, at))
    if (std::memcmp(&file[at + 4], type, 4) == 0) return at;
  return 0;
}

// The CRC covers type and data but not the length, so call this after the data is changed. For
// IHDR at 8 it sums 17 bytes from 12 and is stored at 29.
void fix_png_chunk_crc(std::vector<std::uint8_t>* file, std::size_t chunk) {
  const std::uint32_t length = big_endian(*file, chunk);
  const uLong crc = crc32(0, &(*file)[chunk + 4], static_cast<uInt>(length + 4));
  put_big_endian(file, chunk + 8 + length, static_cast<std::uint32_t>(crc));
}

// Changes only the declared size; the compressed pixels stay as they were. The CRC comes last
// because it covers both fields.
void set_png_size(std::vector<std::uint8_t>* file, std::uint32_t width, std::uint32_t height) {
  const std::size_t header = find_png_chunk(*file, "IHDR");
  put_big_endian(file, header + 8, width);
  put_big_endian(file, header + 12, height);
  fix_png_chunk_crc(file, header);
}
