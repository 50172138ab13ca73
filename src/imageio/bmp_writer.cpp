// Writes an RgbImage as an uncompressed 24-bit Windows BMP file: the 54-byte
// header, then the rows bottom first with blue and red exchanged.
#include "base/rgb_image.h"
#include "imageio/bmp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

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
static int write_rows(std::FILE* file, const std::uint8_t* data, int width, int height,
                      std::uint8_t* row, std::size_t row_size) {
  for (int y = 0; y < height; ++y) {
    std::memcpy(row, data + static_cast<std::size_t>(y) * row_size, row_size);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t red = row[3 * x];
      row[3 * x] = row[3 * x + 2];
      row[3 * x + 2] = red;
    }
    if (std::fwrite(row, 1, row_size, file) != row_size) return 0;
  }
  return 1;
}

static int is_regular_file(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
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

int write_bmp(const char* path, const std::uint8_t* data, int width, int height) {
  if (width < 0 || height < 0) return 0;
  const long long row_size = padded_row_bytes(3LL * width);
  // file_size is a 32-bit field.
  if (height > 0 && row_size > (UINT32_MAX - 54) / height) return 0;
  const BmpHeader header =
      header_for(width, height, static_cast<std::uint32_t>(54 + row_size * height));
  // Taken before the file is opened, so that a failure leaves any existing
  // file alone and no header-only file behind. One byte at least, so that an
  // empty row is not mistaken for a failure.
  std::uint8_t* row = static_cast<std::uint8_t*>(std::malloc(row_size > 0 ? row_size : 1));
  if (!row) {
    std::perror("Error allocating memory");
    return 0;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (!file) {
    std::free(row);
    return 0;
  }
  // Only a regular file that could not be filled is removed: a device or
  // pipe named as the output is never unlinked.
  const int regular = is_regular_file(file);
  int ok = write_header(file, header) && write_rows(file, data, width, height, row,
                                                       static_cast<std::size_t>(row_size));
  std::free(row);
  // Buffered bytes reach the disk at fclose, so a full disk may show only here.
  if (std::fclose(file) != 0) ok = 0;
  // A short file would pass for a picture; leave none behind.
  if (!ok && regular) std::remove(path);
  return ok;
}
