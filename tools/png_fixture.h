// PNG files of any colour type, bit depth and interlacing, encoded with
// libpng from samples given one by one: the fixtures of the PNG reader's
// tests and the seeds of its fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// PNG colour types, as the format numbers them.
enum PngColourType {
  kPngGrey = 0,
  kPngRgb = 2,
  kPngPalette = 3,
  kPngGreyAlpha = 4,
  kPngRgba = 6,
};

struct PngFixture {
  int width = 0;
  int height = 0;
  int colour_type = kPngRgb;
  int bit_depth = 8;   // 1, 2, 4, 8 or 16, as the colour type allows
  int interlaced = 0;  // 1: Adam7
  // Top row first, png_fixture_channels samples a pixel, each below
  // 2^bit_depth; palette indices for kPngPalette.
  std::vector<std::uint16_t> samples;
  std::vector<std::uint8_t> palette;        // R, G, B an entry, for kPngPalette
  std::vector<std::uint8_t> palette_alpha;  // alpha of the first entries; none: opaque
  // The one colour shown as transparent (grey: 1 sample, RGB: 3); none: no such colour.
  std::vector<std::uint16_t> transparent;
};

// Samples a pixel of the colour type: 1, 2, 3 (RGB), 4, or 1 for a palette.
int png_fixture_channels(int colour_type);

// The encoded file; empty when libpng refused the description.
std::vector<std::uint8_t> encode_png_fixture(const PngFixture& fixture);

// Samples that differ along both axes and across channels, each below
// 2^bit_depth (below the palette size for kPngPalette with that many entries).
std::vector<std::uint16_t> png_fixture_pattern(int width, int height, int channels, int bit_depth);

// Where the first chunk of the 4-letter type starts (its length field), or
// 0 when the file has none.
std::size_t find_png_chunk(const std::vector<std::uint8_t>& file, const char* type);

// Recomputes the CRC of the chunk that starts at chunk, after a test changed
// its data, so that libpng meets the change rather than a CRC error.
void fix_png_chunk_crc(std::vector<std::uint8_t>* file, std::size_t chunk);

// Makes the header claim another size, CRC included.
void set_png_size(std::vector<std::uint8_t>* file, std::uint32_t width, std::uint32_t height);
