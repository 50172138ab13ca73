// Reads Windows BMP pictures of 1, 4, 8 or 24 bits per pixel, plain or
// run-length encoded, into the RgbImage layout. Every size and position comes
// from the file, so each is checked before it can reach the output buffer.
#include "base/rgb_image.h"
#include "imageio/bmp.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The header of the file being loaded and the output row stride for its
// width; set afresh by every load_bmp and read only during it.
static BmpHeader header;
static int out_stride;

// Colour table entries already turned into R, G, B.
static std::array<std::uint8_t, 256 * 3> colour_table;

static int read_bytes(std::FILE* file, std::uint8_t* bytes, std::size_t count) {
  return std::fread(bytes, 1, count, file) == count;
}

static int read_u16(std::FILE* file, std::uint16_t* value) {
  std::uint8_t b[2];
  if (!read_bytes(file, b, sizeof b)) return 0;
  *value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return 1;
}

static int read_u32(std::FILE* file, std::uint32_t* value) {
  std::uint8_t b[4];
  if (!read_bytes(file, b, sizeof b)) return 0;
  *value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return 1;
}

static int read_i32(std::FILE* file, std::int32_t* value) {
  std::uint32_t bits;
  if (!read_u32(file, &bits)) return 0;
  std::memcpy(value, &bits, sizeof bits);
  return 1;
}

// Only bottom-up pictures with at least one pixel, whose RgbImage buffer fits
// in an int like every size the viewer keeps.
static int size_accepted() {
  return rgb_image_fits(header.width, header.height);
}

// Fills the module-level header from the file's first 54 bytes. Returns 1 when
// all were read and the picture is one this reader decodes.
static int read_bmp_header(std::FILE* file) {
  std::rewind(file);
  if (!read_bytes(file, reinterpret_cast<std::uint8_t*>(header.magic), 2)) return 0;
  if (header.magic[0] != 'B' || header.magic[1] != 'M') return 0;
  if (!read_u32(file, &header.file_size)) return 0;
  if (!read_u16(file, &header.reserved1)) return 0;
  if (!read_u16(file, &header.reserved2)) return 0;
  if (!read_u32(file, &header.data_offset)) return 0;
  if (!read_u32(file, &header.info_size)) return 0;
  if (!read_i32(file, &header.width)) return 0;
  if (!read_i32(file, &header.height)) return 0;
  if (!read_u16(file, &header.planes)) return 0;
  if (!read_u16(file, &header.bit_count)) return 0;
  const int bits = header.bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return 0;
  if (!read_u32(file, &header.compression)) return 0;
  if (!read_u32(file, &header.image_size)) return 0;
  if (!read_i32(file, &header.x_pixels_per_meter)) return 0;
  if (!read_i32(file, &header.y_pixels_per_meter)) return 0;
  if (!read_u32(file, &header.colors_used)) return 0;
  if (!read_u32(file, &header.colors_important)) return 0;
  return size_accepted();
}

// A seek that fails counts as reaching the end of the file.
static int seek_to(std::FILE* file, long long offset) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

// Reads the table that follows the information header, whatever its size.
// The table always has 2, 16 or 256 entries, whatever colors_used says.
// Returns 0 when the file ends inside it.
static int read_colour_table(std::FILE* file, int entries) {
  std::array<std::uint8_t, 256 * 4> raw;
  if (!seek_to(file, 14LL + header.info_size)) return 0;
  if (!read_bytes(file, raw.data(), static_cast<std::size_t>(entries) * 4)) return 0;
  for (int i = 0; i < entries; ++i) {
    colour_table[3 * i] = raw[4 * i + 2];
    colour_table[3 * i + 1] = raw[4 * i + 1];
    colour_table[3 * i + 2] = raw[4 * i];
  }
  return 1;
}

static void put_entry(std::uint8_t* pixel, int index) {
  std::memcpy(pixel, &colour_table[3 * index], 3);
}

// Turns the first width pixels of one file row into one RgbImage row.
using RowConverter = void (*)(const std::uint8_t* row, std::uint8_t* out);

static void convert_1bit(const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < header.width; ++x) put_entry(out + 3 * x, row[x / 8] >> (7 - x % 8) & 1);
}

static void convert_4bit(const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < header.width; ++x) put_entry(out + 3 * x, row[x / 2] >> (x % 2 ? 0 : 4) & 15);
}

static void convert_8bit(const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < header.width; ++x) put_entry(out + 3 * x, row[x]);
}

static void convert_24bit(const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < header.width; ++x) {
    out[3 * x] = row[3 * x + 2];
    out[3 * x + 1] = row[3 * x + 1];
    out[3 * x + 2] = row[3 * x];
  }
}

// File rows are padded to 4 bytes. The RgbImage row is at least as long, so
// these sizes fit in an int once the header is accepted.
static std::size_t file_row_bytes(int bits) {
  const long long used_bytes = (static_cast<long long>(header.width) * bits + 7) / 8;
  return static_cast<std::size_t>(padded_row_bytes(used_bytes));
}

// Plain pixel data: height rows, bottom first, one read per row into one row
// buffer. A short row ends decoding; the rows before it stay decoded.
static void decode_rows(std::FILE* file, std::uint8_t* pixels, int bits, RowConverter convert) {
  if (!seek_to(file, header.data_offset)) return;
  const std::size_t row_bytes = file_row_bytes(bits);
  std::uint8_t* row = static_cast<std::uint8_t*>(std::malloc(row_bytes));
  if (!row) return;
  for (int y = 0; y < header.height; ++y) {
    if (!read_bytes(file, row, row_bytes)) break;
    convert(row, pixels + static_cast<std::size_t>(y) * out_stride);
  }
  std::free(row);
}

// Where the run-length stream writes next. Pixels that fall outside the
// picture are dropped; the column stops counting at the right edge, and once
// the row is above the top nothing more can land.
struct RunPosition {
  int x;
  int y;
};

static void advance(RunPosition* at, int columns, int rows) {
  at->x = columns > header.width - at->x ? header.width : at->x + columns;
  at->y = rows > header.height - at->y ? header.height : at->y + rows;
}

// Writes count pixels from the position rightward, pixel i taking entry
// indices[i]; only those inside the picture.
static void put_run(std::uint8_t* pixels, RunPosition* at, const std::uint8_t* indices,
                    int count) {
  std::uint8_t* row = pixels + static_cast<std::size_t>(at->y) * out_stride;
  for (int i = 0; i < count && at->x + i < header.width; ++i)
    put_entry(row + 3 * (at->x + i), indices[i]);
  advance(at, count, 0);
}

// Table indices of count pixels packed into bytes, high nibble first for
// 4 bits, one per byte for 8 bits.
static void unpack_indices(const std::uint8_t* bytes, int bits, int count,
                           std::uint8_t* indices) {
  for (int i = 0; i < count; ++i)
    indices[i] = bits == 8 ? bytes[i] : bytes[i / 2] >> (i % 2 ? 0 : 4) & 15;
}

// An absolute run: value pixels in the following bytes, padded to an even
// byte count. Returns 0 when the file ends inside it; then nothing is written.
static int absolute_run(std::FILE* file, std::uint8_t* pixels, RunPosition* at, int bits,
                        int value) {
  const int data_bytes = bits == 8 ? value : (value + 1) / 2;
  std::array<std::uint8_t, 256> bytes;
  std::array<std::uint8_t, 256> indices;
  if (!read_bytes(file, bytes.data(), static_cast<std::size_t>((data_bytes + 1) / 2 * 2)))
    return 0;
  unpack_indices(bytes.data(), bits, value, indices.data());
  put_run(pixels, at, indices.data(), value);
  return 1;
}

// An encoded run: count pixels of one entry (8 bits) or of the value's two
// nibbles in turn, high first (4 bits).
static void encoded_run(std::uint8_t* pixels, RunPosition* at, int bits, int count,
                        int value) {
  std::array<std::uint8_t, 256> bytes;
  std::array<std::uint8_t, 256> indices;
  bytes.fill(static_cast<std::uint8_t>(value));
  if (bits == 8) {
    put_run(pixels, at, bytes.data(), count);
    return;
  }
  unpack_indices(bytes.data(), 4, count, indices.data());
  put_run(pixels, at, indices.data(), count);
}

// The escape that follows a zero count. Returns 0 when decoding ends.
static int escape(std::FILE* file, std::uint8_t* pixels, RunPosition* at, int bits,
                  int value) {
  std::uint8_t delta[2];
  switch (value) {
    case 0:
      at->x = 0;
      advance(at, 0, 1);
      return 1;
    case 1:
      return 0;
    case 2:
      if (!read_bytes(file, delta, 2)) return 0;
      advance(at, delta[0], delta[1]);
      return 1;
    default:
      return absolute_run(file, pixels, at, bits, value);
  }
}

// Run-length data: byte pairs from the bottom row upward, until the end of
// bitmap code or the end of the file.
static void decode_run_length(std::FILE* file, std::uint8_t* pixels, int bits) {
  if (!seek_to(file, header.data_offset)) return;
  RunPosition at{0, 0};
  std::uint8_t pair[2];
  while (at.y < header.height && read_bytes(file, pair, 2)) {
    if (pair[0] > 0) {
      encoded_run(pixels, &at, bits, pair[0], pair[1]);
    } else if (!escape(file, pixels, &at, bits, pair[1])) {
      return;
    }
  }
}

static void decode_bmp_1bit(std::FILE* file, std::uint8_t* pixels) {
  if (!read_colour_table(file, 2)) return;
  decode_rows(file, pixels, 1, convert_1bit);
}

static void decode_bmp_4bit(std::FILE* file, std::uint8_t* pixels) {
  if (!read_colour_table(file, 16)) return;
  if (header.compression == 0) {
    decode_rows(file, pixels, 4, convert_4bit);
  } else {
    decode_run_length(file, pixels, 4);
  }
}

static void decode_bmp_8bit(std::FILE* file, std::uint8_t* pixels) {
  if (!read_colour_table(file, 256)) return;
  if (header.compression == 0) {
    decode_rows(file, pixels, 8, convert_8bit);
  } else {
    decode_run_length(file, pixels, 8);
  }
}

static void decode_bmp_24bit(std::FILE* file, std::uint8_t* pixels) {
  decode_rows(file, pixels, 24, convert_24bit);
}

struct BmpDecoder {
  int bit_count;
  void (*decode)(std::FILE* file, std::uint8_t* pixels);
};

static constexpr std::array<BmpDecoder, 4> decoders{{
    {1, decode_bmp_1bit},
    {4, decode_bmp_4bit},
    {8, decode_bmp_8bit},
    {24, decode_bmp_24bit},
}};

int load_bmp(const char* path, std::uint8_t** pixels, int* width, int* height,
             int* components) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  if (!read_bmp_header(file)) {
    std::fclose(file);
    return 0;
  }
  out_stride = rgb_row_stride(header.width);
  // Cleared, so pixels that the file never supplies and the row padding are
  // black rather than whatever the allocator left there.
  std::uint8_t* image =
      static_cast<std::uint8_t*>(std::calloc(rgb_image_bytes(header.width, header.height), 1));
  if (!image) {
    std::perror("Error allocating memory\n");
    *pixels = nullptr;
    std::fclose(file);
    return 0;
  }
  for (const BmpDecoder& decoder : decoders)
    if (decoder.bit_count == header.bit_count) decoder.decode(file, image);
  *pixels = image;
  *width = header.width;
  *height = header.height;
  *components = 3;
  std::fclose(file);
  return 1;
}
