// Windows BMP pictures: the reader (1, 2, 4, 8, 16, 24 and 32 bits, 4 and 8
// bits also run-length encoded; Windows and OS/2 1.x headers; bottom-up or
// top-down) and the 24-bit writer, both in the RgbImage layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"
#include "base/settings.h"

// The 16 fields of the 54-byte file and information headers, in file order;
// in the file they are packed and little-endian. The reader fills width,
// height, planes and bit_count from an OS/2 1.x core header too.
struct BmpHeader {
  char magic[2];
  std::uint32_t file_size;
  std::uint16_t reserved1;
  std::uint16_t reserved2;
  std::uint32_t data_offset;
  std::uint32_t info_size;
  std::int32_t width;
  std::int32_t height;
  std::uint16_t planes;
  std::uint16_t bit_count;
  std::uint32_t compression;
  std::uint32_t image_size;
  std::int32_t x_pixels_per_meter;
  std::int32_t y_pixels_per_meter;
  std::uint32_t colors_used;
  std::uint32_t colors_important;
};

// Reads path into *picture (3 components), if the picture is within the
// budget of max_megapixels. Returns true, or false with *picture left as it
// was. A file that can't be opened or doesn't start with "BM" is refused
// without a reason, for another reader to try; any other refusal says why
// ("BMP with 7 bits per pixel not supported").
bool read_bmp(const char* path, int max_megapixels, Picture* picture, Failure* why);
bool read_bmp_memory(const std::uint8_t* bytes, std::size_t size, int max_megapixels,
                     Picture* picture, Failure* why);

// Writes an RGB picture as an uncompressed 24-bit BMP file. Returns true, or
// false with the reason and no file left behind.
bool write_bmp(const char* path, const Picture& picture, Failure* why);
