// Writes an RgbImage as an uncompressed 24-bit Windows BMP file: the 54-byte
// header, then the rows bottom first with blue and red exchanged.
#include "imageio/bmp.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imageio/safe_write.h"

static int write_u16(std::FILE* file, std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                             static_cast<std::uint8_t>(value >> 8)};
  return std::fwrite(b, 1, sizeof b, file) == sizeof b;
}

static int write_u32(std::FILE* file, std::uint32_t value) {
  const std::uint8_t b[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return std::fwrite(b, 1, sizeof b, file) == sizeof b;
}

static int write_i32(std::FILE* file, std::int32_t value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return write_u32(file, bits);
}

// Every field in file order, each little-endian in its own width.
static int write_header(std::FILE* file, const BmpHeader& header) {
  return std::fwrite(header.magic, 1, 2, file) == 2 && write_u32(file, header.file_size) &&
         write_u16(file, header.reserved1) && write_u16(file, header.reserved2) &&
         write_u32(file, header.data_offset) && write_u32(file, header.info_size) &&
         write_i32(file, header.width) && write_i32(file, header.height) &&
         write_u16(file, header.planes) && write_u16(file, header.bit_count) &&
         write_u32(file, header.compression) && write_u32(file, header.image_size) &&
         write_i32(file, header.x_pixels_per_meter) &&
         write_i32(file, header.y_pixels_per_meter) && write_u32(file, header.colors_used) &&
         write_u32(file, header.colors_important);
}

// Each row copied into the row buffer, blue and red exchanged there so the
// caller's picture is never touched, and written padding included.
static bool write_rows(std::FILE* file, const Picture& picture, std::uint8_t* row) {
  const std::size_t row_size = picture.row_bytes();
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(row, picture.row(y), row_size);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t red = row[3 * x];
      row[3 * x] = row[3 * x + 2];
      row[3 * x + 2] = red;
    }
    if (std::fwrite(row, 1, row_size, file) != row_size) return false;
  }
  return true;
}

// 72 dots per inch.
static constexpr std::int32_t pixels_per_meter = 2834;

// The header's own fields: everything but the size is constant.
static BmpHeader header_for(int width, int height, std::uint32_t file_size) {
  BmpHeader header{};
  header.magic[0] = 'B';
  header.magic[1] = 'M';
  header.file_size = file_size;
  header.data_offset = 54;
  header.info_size = 40;
  header.width = width;
  header.height = height;
  header.planes = 1;
  header.bit_count = 24;
  header.x_pixels_per_meter = pixels_per_meter;
  header.y_pixels_per_meter = pixels_per_meter;
  return header;
}

struct BmpOutput {
  const Picture* picture;
  BmpHeader header;
  std::uint8_t* row;  // one row's worth, taken before the file is created
};

static bool fill_bmp(std::FILE* file, const void* what, Failure* why) {
  const BmpOutput& out = *static_cast<const BmpOutput*>(what);
  if (write_header(file, out.header) && write_rows(file, *out.picture, out.row)) return true;
  return fail_errno(why, errno, "can't write the file");
}

bool write_bmp(const char* path, const Picture& picture, Failure* why) {
  const long long row_size = picture.row_bytes();
  // file_size is a 32-bit field.
  if (!is_rgb_picture(picture) || row_size > (UINT32_MAX - 54) / picture.height)
    return fail(why, "a BMP file can't hold a %d x %d picture", picture.width, picture.height);
  BmpOutput out = {&picture, header_for(picture.width, picture.height,
                                        static_cast<std::uint32_t>(54 + row_size * picture.height)),
                   nullptr};
  // Taken before the file is created, so that a failure leaves any existing
  // file alone.
  OwnedBlock<std::uint8_t> row(static_cast<std::uint8_t*>(std::malloc(row_size)));
  if (!row) return fail_perror(why, ENOMEM, "Error allocating memory");
  out.row = row.get();
  return write_file_safely(path, fill_bmp, &out, why);
}
