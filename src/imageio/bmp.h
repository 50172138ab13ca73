// Windows BMP pictures: the reader (1, 2, 4, 8, 16, 24 and 32 bits, 4 and 8
// bits also run-length encoded; Windows and OS/2 1.x headers; bottom-up or
// top-down) and the 24-bit writer, both in the RgbImage layout.
#pragma once

#include <cstdint>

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

// Reads path into a new malloc'd RgbImage. Returns 1 on success (components is
// always 3), 0 when the file is not a BMP picture it accepts. A file that
// can't be opened or doesn't start with "BM" is refused without a word, for
// the JPEG reader to try; any other refusal says why on stderr ("PATH: BMP
// ..."), and a failed allocation is reported through perror.
int load_bmp(const char* path, std::uint8_t** pixels, int* width, int* height,
             int* components);

// Writes an RgbImage as an uncompressed 24-bit BMP file. Returns 1 when the
// whole file was written, 0 otherwise (no partial file is left behind).
int write_bmp(const char* path, const std::uint8_t* data, int width, int height);
