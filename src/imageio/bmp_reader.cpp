// Reads Windows and OS/2 BMP pictures into the RgbImage layout: 1, 2, 4 and 8
// bits through a colour table (4 and 8 bits also run-length encoded), 16 and
// 32 bits through colour masks, and 24 bits; bottom-up or top-down. Every
// size and position comes from the file, so each is checked before it can
// reach the output buffer, and everything is checked before that is taken.
#include "imageio/bmp.h"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/rgb_image.h"

// Compression codes of the information header.
constexpr std::uint32_t kPlain = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;

// An OS/2 1.x file has this 12-byte core header: 16-bit sizes, no
// compression, and colour entries of 3 bytes instead of 4.
constexpr std::uint32_t kCoreHeaderSize = 12;

// Colour masks follow the 40 bytes of information header fields: inside a
// longer header (V2 to V5), or right after a 40-byte one.
constexpr long long kMasksAt = 14 + 40;

// One colour channel of a 16- or 32-bit pixel: the top 8 bits of its mask
// at most, and what each value of them becomes.
struct MaskChannel {
  int shift;                            // lowest mask bit kept
  std::uint32_t kept;                   // the kept bits, shifted down
  std::array<std::uint8_t, 256> level;  // 0..255 for each value of them
};

struct BmpLoad;

// Turns the first width pixels of one file row into one RgbImage row.
using RowConverter = void (*)(const BmpLoad& load, const std::uint8_t* row,
                              std::uint8_t* out);

// A pixel format this reader decodes: a bit depth and a compression code
// that belong together.
struct BmpFormat {
  int bits;
  std::uint32_t compression;
  RowConverter convert;                // null: run-length data
  bool masks_in_file;                  // the masks follow the 40 header bytes
  std::array<std::uint32_t, 3> masks;  // red, green, blue otherwise (16, 32 bits)
};

// Everything one read learns about its file, handed to every step.
struct BmpLoad {
  std::FILE* file;
  Failure* why;
  int max_megapixels;  // the picture budget
  BmpHeader header;
  bool core_header;         // OS/2 1.x: 12-byte header, 3-byte colour entries
  const BmpFormat* format;  // set once the bit depth and compression fit
  int width;                // pixels
  int height;               // rows, positive for top-down files too
  bool top_down;            // the first row in the file is the top row
  int out_stride;           // RgbImage row stride for width
  std::array<std::uint8_t, 256 * 3> colour_table;  // R, G, B; black past the file's entries
  std::array<MaskChannel, 3> channels;             // red, green, blue (16, 32 bits)
};

// Says why a file that starts like a BMP file is refused. Returns 0, the
// refusal.
__attribute__((format(printf, 2, 3)))
static int refuse(const BmpLoad& load, const char* reason, ...) {
  char text[kReasonMax];
  std::va_list args;
  va_start(args, reason);
  std::vsnprintf(text, sizeof text, reason, args);
  va_end(args);
  fail(load.why, "BMP %s", text);
  return 0;
}

static int read_bytes(std::FILE* file, std::uint8_t* bytes, std::size_t count) {
  return std::fread(bytes, 1, count, file) == count;
}

static std::uint32_t little_endian(const std::uint8_t* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

static int read_u16(std::FILE* file, std::uint16_t* value) {
  std::uint8_t b[2];
  if (!read_bytes(file, b, sizeof b)) return 0;
  *value = static_cast<std::uint16_t>(little_endian(b, 2));
  return 1;
}

static int read_u32(std::FILE* file, std::uint32_t* value) {
  std::uint8_t b[4];
  if (!read_bytes(file, b, sizeof b)) return 0;
  *value = little_endian(b, 4);
  return 1;
}

// A seek that fails counts as reaching the end of the file.
static int seek_to(std::FILE* file, long long offset) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

static void convert_packed(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out);
static void convert_8bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out);
static void convert_16bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out);
static void convert_24bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out);
static void convert_32bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out);

// Plain 16-bit pixels are 5-5-5 and plain 32-bit ones 8-8-8, the top bits
// unused; alpha masks are never read.
static const BmpFormat kFormats[] = {
    {1, kPlain, convert_packed, false, {}},
    {2, kPlain, convert_packed, false, {}},
    {4, kPlain, convert_packed, false, {}},
    {4, kRunLength4, nullptr, false, {}},
    {8, kPlain, convert_8bit, false, {}},
    {8, kRunLength8, nullptr, false, {}},
    {16, kPlain, convert_16bit, false, {0x7C00, 0x03E0, 0x001F}},
    {16, kBitfields, convert_16bit, true, {}},
    {16, kAlphaBitfields, convert_16bit, true, {}},
    {24, kPlain, convert_24bit, false, {}},
    {32, kPlain, convert_32bit, false, {0xFF0000, 0x00FF00, 0x0000FF}},
    {32, kBitfields, convert_32bit, true, {}},
    {32, kAlphaBitfields, convert_32bit, true, {}},
};

static const char* const kChannelNames[3] = {"red", "green", "blue"};

static std::int32_t as_signed(std::uint32_t bits) {
  std::int32_t value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The 36 bytes of the Windows information header after info_size. An OS/2
// 2.x header may end after 16 to 39 bytes; the fields past its end are not
// its own and read as 0. Any other size is read in the 40-byte layout.
static int read_info_header(std::FILE* file, BmpHeader* header) {
  std::array<std::uint8_t, 36> info{};
  const std::uint32_t size = header->info_size;
  const std::size_t covered = size >= 16 && size < 40 ? size - 4 : info.size();
  if (!read_bytes(file, info.data(), covered)) return 0;
  header->width = as_signed(little_endian(&info[0], 4));
  header->height = as_signed(little_endian(&info[4], 4));
  header->planes = static_cast<std::uint16_t>(little_endian(&info[8], 2));
  header->bit_count = static_cast<std::uint16_t>(little_endian(&info[10], 2));
  header->compression = little_endian(&info[12], 4);
  header->image_size = little_endian(&info[16], 4);
  header->x_pixels_per_meter = as_signed(little_endian(&info[20], 4));
  header->y_pixels_per_meter = as_signed(little_endian(&info[24], 4));
  header->colors_used = little_endian(&info[28], 4);
  header->colors_important = little_endian(&info[32], 4);
  return 1;
}

// The OS/2 1.x core header: unsigned 16-bit sizes, planes and bit depth.
static int read_core_header(std::FILE* file, BmpHeader* header) {
  std::uint16_t width;
  std::uint16_t height;
  if (!read_u16(file, &width) || !read_u16(file, &height)) return 0;
  header->width = width;
  header->height = height;
  return read_u16(file, &header->planes) && read_u16(file, &header->bit_count);
}

// Whether the file starts with "BM". Anything else is no BMP file, and is
// refused without a word: start-up goes on to the JPEG reader.
static int read_magic(BmpLoad* load) {
  std::rewind(load->file);
  if (!read_bytes(load->file, reinterpret_cast<std::uint8_t*>(load->header.magic), 2))
    return 0;
  return load->header.magic[0] == 'B' && load->header.magic[1] == 'M';
}

// The rest of the file header and the information header. Returns 0 when the
// file ends inside them.
static int read_bmp_header(BmpLoad* load) {
  BmpHeader* header = &load->header;
  std::FILE* file = load->file;
  if (!read_u32(file, &header->file_size) || !read_u16(file, &header->reserved1) ||
      !read_u16(file, &header->reserved2) || !read_u32(file, &header->data_offset) ||
      !read_u32(file, &header->info_size))
    return 0;
  load->core_header = header->info_size == kCoreHeaderSize;
  return load->core_header ? read_core_header(file, header) : read_info_header(file, header);
}

static int accept_format(BmpLoad* load) {
  const int bits = load->header.bit_count;
  bool known_depth = false;
  for (const BmpFormat& format : kFormats) {
    if (format.bits != bits) continue;
    known_depth = true;
    if (format.compression == load->header.compression) load->format = &format;
  }
  if (!known_depth) return refuse(*load, "with %d bits per pixel not supported", bits);
  if (!load->format)
    return refuse(*load, "compression %u does not fit %d bit%s per pixel",
                  load->header.compression, bits, bits == 1 ? "" : "s");
  return 1;
}

// A picture of at least one pixel, that a window can show and whose
// RgbImage fits in an int like every size the viewer keeps.
static int accept_size(BmpLoad* load) {
  const long long width = load->header.width;
  const long long height = load->header.height < 0 ? -1LL * load->header.height
                                                    : load->header.height;
  if (width <= 0 || height == 0)
    return refuse(*load, "picture size %lld x %d is not valid", width, load->header.height);
  if (!picture_size_fits(width, height, 3, load->why) ||
      !picture_within_budget(width, height, load->max_megapixels, load->why))
    return 0;
  load->width = static_cast<int>(width);
  load->height = static_cast<int>(height);
  load->top_down = load->header.height < 0;
  load->out_stride = rgb_row_stride(load->width);
  return 1;
}

// Run-length data has no top-down form: its codes move up from the bottom.
static int accept_row_order(const BmpLoad& load) {
  if (load.top_down && !load.format->convert)
    return refuse(load, "run-length picture cannot be top-down");
  return 1;
}

// Keeps the top 8 bits of the mask at most. Each value of them is scaled to
// 0..255 as (value * 255 + max / 2) / max, max being the largest value: the
// nearest level, so 0 stays black and max becomes 255.
static void set_channel(MaskChannel* channel, std::uint32_t mask) {
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  int width = 0;
  while (width < 32 - shift && mask >> (shift + width) & 1) ++width;
  const int kept_bits = width < 8 ? width : 8;
  channel->shift = shift + width - kept_bits;
  channel->kept = (1u << kept_bits) - 1;
  for (std::uint32_t value = 0; value <= channel->kept; ++value)
    channel->level[value] =
        static_cast<std::uint8_t>((value * 255 + channel->kept / 2) / channel->kept);
}

// Each mask must be one run of bits inside the pixel, and no two may share
// a bit: anything else has no sensible reading.
static int check_masks(const BmpLoad& load, const std::array<std::uint32_t, 3>& masks) {
  const int bits = load.format->bits;
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t mask = masks[c];
    if (mask == 0) return refuse(load, "%s mask is empty", kChannelNames[c]);
    const std::uint32_t low = mask & (~mask + 1);
    if ((mask + low) & mask)
      return refuse(load, "%s mask 0x%08X is not one run of bits", kChannelNames[c], mask);
    if (bits < 32 && mask >> bits)
      return refuse(load, "%s mask 0x%08X does not fit %d bits per pixel", kChannelNames[c],
                    mask, bits);
  }
  for (int c = 0; c < 3; ++c) {
    const int next = (c + 1) % 3;
    if (masks[c] & masks[next])
      return refuse(load, "%s and %s masks overlap", kChannelNames[c], kChannelNames[next]);
  }
  return 1;
}

static int read_masks(BmpLoad* load) {
  if (load->format->bits != 16 && load->format->bits != 32) return 1;
  std::array<std::uint32_t, 3> masks = load->format->masks;
  if (load->format->masks_in_file) {
    if (!seek_to(load->file, kMasksAt)) return refuse(*load, "file ends inside its colour masks");
    for (std::uint32_t& mask : masks)
      if (!read_u32(load->file, &mask)) return refuse(*load, "file ends inside its colour masks");
  }
  if (!check_masks(*load, masks)) return 0;
  for (int c = 0; c < 3; ++c) set_channel(&load->channels[c], masks[c]);
  return 1;
}

// How many entries the pixels may use: colors_used when it is less than the
// full 2, 4, 16 or 256, and no more than lie before the pixel data when that
// starts inside the full table (OS/2 files have no colors_used). At least one.
static long long entries_needed(const BmpLoad& load, int full, int entry_bytes,
                                long long table_at) {
  long long needed = full;
  if (load.header.colors_used > 0 && load.header.colors_used < static_cast<std::uint32_t>(full))
    needed = load.header.colors_used;
  const long long before_data = (load.header.data_offset - table_at) / entry_bytes;
  if (load.header.data_offset > table_at && before_data < needed) needed = before_data;
  return needed > 0 ? needed : 1;
}

// Reads the table that follows the information header, whatever its size:
// every entry the file holds, up to the full count, so a full table reads the
// same whatever colors_used says. A file that ends before the entries the
// pixels may use is refused, rather than shown black.
static int read_colour_table(BmpLoad* load) {
  if (load->format->bits > 8) return 1;
  const int full = 1 << load->format->bits;
  const int entry_bytes = load->core_header ? 3 : 4;
  const long long table_at = 14LL + load->header.info_size;
  std::array<std::uint8_t, 256 * 4> raw;
  std::size_t got = 0;
  if (seek_to(load->file, table_at))
    got = std::fread(raw.data(), 1, static_cast<std::size_t>(full * entry_bytes), load->file);
  const int entries = static_cast<int>(got) / entry_bytes;
  const long long needed = entries_needed(*load, full, entry_bytes, table_at);
  if (entries < needed)
    return refuse(*load, "colour table cut short (%d of %lld entries)", entries, needed);
  for (int i = 0; i < entries; ++i) {
    const std::uint8_t* entry = &raw[static_cast<std::size_t>(i * entry_bytes)];
    load->colour_table[3 * i] = entry[2];
    load->colour_table[3 * i + 1] = entry[1];
    load->colour_table[3 * i + 2] = entry[0];
  }
  return 1;
}

// Reads and checks everything before the pixel data. Returns 1 when the
// picture can be decoded; otherwise 0, having said why unless the file is
// no BMP file at all.
static int prepare_load(BmpLoad* load) {
  if (!read_magic(load)) return 0;
  if (!read_bmp_header(load)) return refuse(*load, "file ends inside its header");
  return accept_format(load) && accept_size(load) && accept_row_order(*load) &&
         read_masks(load) && read_colour_table(load);
}

static void put_entry(const BmpLoad& load, std::uint8_t* pixel, int index) {
  std::memcpy(pixel, &load.colour_table[3 * index], 3);
}

// 1, 2 or 4 bits a pixel, the leftmost pixel in the high bits of a byte.
static void convert_packed(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out) {
  const int bits = load.format->bits;
  const int per_byte = 8 / bits;
  const int index_mask = (1 << bits) - 1;
  for (int x = 0; x < load.width; ++x) {
    const int shift = 8 - bits * (x % per_byte + 1);
    put_entry(load, out + 3 * x, row[x / per_byte] >> shift & index_mask);
  }
}

static void convert_8bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < load.width; ++x) put_entry(load, out + 3 * x, row[x]);
}

static void convert_24bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < load.width; ++x) {
    out[3 * x] = row[3 * x + 2];
    out[3 * x + 1] = row[3 * x + 1];
    out[3 * x + 2] = row[3 * x];
  }
}

static void put_masked(const BmpLoad& load, std::uint8_t* pixel, std::uint32_t value) {
  for (int c = 0; c < 3; ++c) {
    const MaskChannel& channel = load.channels[c];
    pixel[c] = channel.level[value >> channel.shift & channel.kept];
  }
}

static void convert_16bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < load.width; ++x) put_masked(load, out + 3 * x, little_endian(row + 2 * x, 2));
}

static void convert_32bit(const BmpLoad& load, const std::uint8_t* row, std::uint8_t* out) {
  for (int x = 0; x < load.width; ++x) put_masked(load, out + 3 * x, little_endian(row + 4 * x, 4));
}

// File rows are padded to 4 bytes. A file row is at most 4 bytes a pixel of
// a width no more than kMaxPictureSide, so its size fits easily.
static std::size_t file_row_bytes(const BmpLoad& load) {
  const long long used_bytes = (static_cast<long long>(load.width) * load.format->bits + 7) / 8;
  return static_cast<std::size_t>(padded_row_bytes(used_bytes));
}

// Plain pixel data: height rows, bottom first unless the file is top-down,
// one read per row into one row buffer. A short row ends decoding; the rows
// before it stay decoded.
static void decode_rows(const BmpLoad& load, std::uint8_t* pixels) {
  if (!seek_to(load.file, load.header.data_offset)) return;
  const std::size_t row_bytes = file_row_bytes(load);
  std::uint8_t* row = static_cast<std::uint8_t*>(std::malloc(row_bytes));
  if (!row) return;
  for (int i = 0; i < load.height; ++i) {
    if (!read_bytes(load.file, row, row_bytes)) break;
    const int y = load.top_down ? load.height - 1 - i : i;
    load.format->convert(load, row, pixels + static_cast<std::size_t>(y) * load.out_stride);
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

static void advance(const BmpLoad& load, RunPosition* at, int columns, int rows) {
  at->x = columns > load.width - at->x ? load.width : at->x + columns;
  at->y = rows > load.height - at->y ? load.height : at->y + rows;
}

// Writes count pixels from the position rightward, pixel i taking entry
// indices[i]; only those inside the picture.
static void put_run(const BmpLoad& load, std::uint8_t* pixels, RunPosition* at,
                    const std::uint8_t* indices, int count) {
  std::uint8_t* row = pixels + static_cast<std::size_t>(at->y) * load.out_stride;
  for (int i = 0; i < count && at->x + i < load.width; ++i)
    put_entry(load, row + 3 * (at->x + i), indices[i]);
  advance(load, at, count, 0);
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
static int absolute_run(const BmpLoad& load, std::uint8_t* pixels, RunPosition* at, int value) {
  const int bits = load.format->bits;
  const int data_bytes = bits == 8 ? value : (value + 1) / 2;
  std::array<std::uint8_t, 256> bytes;
  std::array<std::uint8_t, 256> indices;
  if (!read_bytes(load.file, bytes.data(), static_cast<std::size_t>((data_bytes + 1) / 2 * 2)))
    return 0;
  unpack_indices(bytes.data(), bits, value, indices.data());
  put_run(load, pixels, at, indices.data(), value);
  return 1;
}

// An encoded run: count pixels of one entry (8 bits) or of the value's two
// nibbles in turn, high first (4 bits).
static void encoded_run(const BmpLoad& load, std::uint8_t* pixels, RunPosition* at, int count,
                        int value) {
  std::array<std::uint8_t, 256> bytes;
  std::array<std::uint8_t, 256> indices;
  bytes.fill(static_cast<std::uint8_t>(value));
  if (load.format->bits == 8) {
    put_run(load, pixels, at, bytes.data(), count);
    return;
  }
  unpack_indices(bytes.data(), 4, count, indices.data());
  put_run(load, pixels, at, indices.data(), count);
}

// The escape that follows a zero count. Returns 0 when decoding ends.
static int escape(const BmpLoad& load, std::uint8_t* pixels, RunPosition* at, int value) {
  std::uint8_t delta[2];
  switch (value) {
    case 0:
      at->x = 0;
      advance(load, at, 0, 1);
      return 1;
    case 1:
      return 0;
    case 2:
      if (!read_bytes(load.file, delta, 2)) return 0;
      advance(load, at, delta[0], delta[1]);
      return 1;
    default:
      return absolute_run(load, pixels, at, value);
  }
}

// Run-length data: byte pairs from the bottom row upward, until the end of
// bitmap code or the end of the file.
static void decode_run_length(const BmpLoad& load, std::uint8_t* pixels) {
  if (!seek_to(load.file, load.header.data_offset)) return;
  RunPosition at{0, 0};
  std::uint8_t pair[2];
  while (at.y < load.height && read_bytes(load.file, pair, 2)) {
    if (pair[0] > 0) {
      encoded_run(load, pixels, &at, pair[0], pair[1]);
    } else if (!escape(load, pixels, &at, pair[1])) {
      return;
    }
  }
}

// Reads the open file. The picture stays empty unless every check passed
// and its buffer was taken.
static bool read_bmp_file(std::FILE* file, int max_megapixels, Picture* picture,
                          Failure* why) {
  BmpLoad load{};
  load.file = file;
  load.why = why;
  load.max_megapixels = max_megapixels;
  if (!prepare_load(&load)) return false;
  // Black, so pixels that the file never supplies are black rather than
  // whatever the allocator left there.
  Picture image;
  if (!allocate_picture(load.width, load.height, 3, &image, nullptr, true))
    return fail_perror_below(why, ENOMEM, "Error allocating memory");
  if (load.format->convert) {
    decode_rows(load, image.pixels.get());
  } else {
    decode_run_length(load, image.pixels.get());
  }
  *picture = std::move(image);
  return true;
}

bool read_bmp(const char* path, int max_megapixels, Picture* picture, Failure* why) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  const bool ok = read_bmp_file(file, max_megapixels, picture, why);
  std::fclose(file);
  return ok;
}

bool read_bmp_memory(const std::uint8_t* bytes, std::size_t size, int max_megapixels,
                     Picture* picture, Failure* why) {
  if (size == 0) return false;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes), size, "rb");
  if (!file) return fail_errno(why, errno, "can't read the picture from memory");
  const bool ok = read_bmp_file(file, max_megapixels, picture, why);
  std::fclose(file);
  return ok;
}
