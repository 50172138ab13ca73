// Writes the seed files for the readers' fuzz targets: BMP pictures of every
// bit depth, colour masks, top-down rows, OS/2 headers, both run-length
// forms, short colour tables, odd header sizes and truncations; a few small
// JPEG pictures (colour, greyscale, progressive, CMYK, damaged, and with EXIF
// orientations in either byte order, sound and broken); PNG pictures of every
// colour type and bit depth, interlaced, transparent, damaged and oversized;
// light path files; and palette files of every length around 768 bytes (the
// nine shipped palettes join them from make_palettes: tools/fuzz_corpus.cmake).
//
//   make_fuzz_corpus DIRECTORY    (creates DIRECTORY/bmp, /jpeg, /path,
//                                  /palette and /png)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "base/rgb_image.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "png_fixture.h"

using Bytes = std::vector<std::uint8_t>;

static std::string out_dir;

static int write_file(const std::string& name, const Bytes& bytes) {
  const std::string path = out_dir + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return 0;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(path.c_str());
    return 0;
  }
  return 1;
}

static void put_le(Bytes* bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

// What a BMP seed holds besides its pixel data.
struct BmpSeed {
  const char* name;
  int bits;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t compression;
  std::uint32_t info_size;
  std::uint32_t colors_used;
  Bytes pixel_data;
  std::size_t cut;  // keep only this many bytes; 0 keeps the whole file
  std::vector<std::uint32_t> masks = {};  // colour masks from byte 54 on
  int entries = -1;  // colour entries in the file; -1: the full table
};

// An OS/2 1.x file: a 12-byte core header with 16-bit sizes, and colour
// entries of 3 bytes.
static bool is_core(const BmpSeed& seed) { return seed.info_size == 12; }

static void put_info_fields(const BmpSeed& seed, Bytes* file) {
  if (is_core(seed)) {
    put_le(file, 18, static_cast<std::uint32_t>(seed.width), 2);
    put_le(file, 20, static_cast<std::uint32_t>(seed.height), 2);
    put_le(file, 22, 1, 2);
    put_le(file, 24, static_cast<std::uint32_t>(seed.bits), 2);
    return;
  }
  put_le(file, 18, static_cast<std::uint32_t>(seed.width), 4);
  put_le(file, 22, static_cast<std::uint32_t>(seed.height), 4);
  put_le(file, 26, 1, 2);
  put_le(file, 28, static_cast<std::uint32_t>(seed.bits), 2);
  put_le(file, 30, seed.compression, 4);
  put_le(file, 46, seed.colors_used, 4);
}

// Header, the rest of a longer information header, the colour masks, the
// colour table (a grey ramp with a tint), then the pixel data.
static Bytes bmp_file(const BmpSeed& seed) {
  const int full = seed.bits <= 8 ? 1 << seed.bits : 0;
  const int entries = seed.entries < 0 ? full : seed.entries;
  const std::uint32_t entry_bytes = is_core(seed) ? 3 : 4;
  // A table behind a short information header would overwrite the header's
  // own fields or masks here; it goes after them, and the reader finds
  // header bytes where it looks for the table.
  const std::uint32_t masks_end = 54 + 4 * static_cast<std::uint32_t>(seed.masks.size());
  const std::uint32_t header_end = is_core(seed) ? 26 : masks_end;
  const std::uint32_t table_at = std::max<std::uint32_t>(14 + seed.info_size, header_end);
  const std::uint32_t data_at = table_at + entry_bytes * entries;
  Bytes file(data_at, 0);
  file[0] = 'B';
  file[1] = 'M';
  put_le(&file, 2, data_at + static_cast<std::uint32_t>(seed.pixel_data.size()), 4);
  put_le(&file, 10, data_at, 4);
  put_le(&file, 14, seed.info_size, 4);
  put_info_fields(seed, &file);
  for (std::size_t i = 0; i < seed.masks.size(); ++i) put_le(&file, 54 + 4 * i, seed.masks[i], 4);
  for (int i = 0; i < entries; ++i) {
    const int grey = full > 1 ? i * 255 / (full - 1) : 0;
    put_le(&file, table_at + entry_bytes * static_cast<std::size_t>(i),
           static_cast<std::uint32_t>(grey | (255 - grey) << 8 | grey / 2 << 16),
           static_cast<int>(entry_bytes));
  }
  file.insert(file.end(), seed.pixel_data.begin(), seed.pixel_data.end());
  if (seed.cut > 0 && seed.cut < file.size()) file.resize(seed.cut);
  return file;
}

static Bytes ramp(std::size_t size, int step) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * step);
  return bytes;
}

// A 16 x 16 run-length picture with every code: runs, absolute runs, line
// ends, a delta and the end of bitmap.
static Bytes rle_picture(int bits) {
  Bytes stream;
  for (int y = 0; y < 14; ++y) {
    const std::uint8_t value = static_cast<std::uint8_t>(bits == 8 ? y * 17 : y * 0x11);
    Bytes row = {6, value, 0, 5, 1, 2, 3, 4, 5, 0, 5, static_cast<std::uint8_t>(value + 1), 0,
                 0};
    if (bits == 4) row = {6, value, 0, 5, 0x12, 0x34, 0x50, 0x00, 5, 0xAB, 0, 0};
    stream.insert(stream.end(), row.begin(), row.end());
  }
  const Bytes tail = {0, 2, 3, 1, 4, 9, 0, 1};
  stream.insert(stream.end(), tail.begin(), tail.end());
  return stream;
}

static const std::vector<BmpSeed>& bmp_seeds() {
  static const std::vector<BmpSeed> seeds = {
      {"1bit_10x3.bmp", 1, 10, 3, 0, 40, 0, {0xB2, 0x40, 0, 0, 0x0F, 0xC0, 0, 0, 0xFF, 0xFF, 0, 0}, 0},
      {"4bit_3x2.bmp", 4, 3, 2, 0, 40, 0, {0x12, 0x30, 0, 0, 0xFE, 0xD0, 0, 0}, 0},
      {"4bit_4x2.bmp", 4, 4, 2, 0, 40, 0, {0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0}, 0},
      {"8bit_5x2.bmp", 8, 5, 2, 0, 40, 0, {1, 2, 3, 4, 5, 0, 0, 0, 250, 251, 252, 253, 254, 0, 0, 0}, 0},
      {"8bit_16x16.bmp", 8, 16, 16, 0, 40, 0, ramp(256, 1), 0},
      {"24bit_1x2.bmp", 24, 1, 2, 0, 40, 0, {30, 20, 10, 0, 60, 50, 40, 0}, 0},
      {"1bit_compression_set.bmp", 1, 3, 1, 1, 40, 0, {0xA0, 0, 0, 0}, 0},
      {"24bit_compression_set.bmp", 24, 1, 1, 3, 40, 0, {1, 2, 3, 0}, 0},
      {"8bit_colors_used_7.bmp", 8, 2, 1, 0, 40, 7, {6, 200, 0, 0}, 0},
      {"4bit_colors_used_3.bmp", 4, 2, 1, 0, 40, 3, {0x2F, 0, 0, 0}, 0},
      {"8bit_info108.bmp", 8, 3, 1, 0, 108, 0, {7, 8, 9, 0}, 0},
      {"4bit_info124.bmp", 4, 3, 1, 0, 124, 16, {0x9A, 0xB0, 0, 0}, 0},
      {"1bit_info12.bmp", 1, 8, 1, 0, 12, 0, {0x5A, 0, 0, 0}, 0},
      {"rle8_runs_3x2.bmp", 8, 3, 2, 1, 40, 0, {3, 5, 0, 0, 2, 7, 0, 1}, 0},
      {"rle8_delta_3x2.bmp", 8, 3, 2, 1, 40, 0, {0, 2, 1, 1, 1, 9, 0, 1}, 0},
      {"rle8_absolute.bmp", 8, 5, 1, 1, 40, 0, {0, 3, 4, 5, 6, 0, 1, 7, 0, 1}, 0},
      {"rle4_absolute.bmp", 4, 7, 1, 2, 40, 0, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x66, 0, 1}, 0},
      {"rle4_runs.bmp", 4, 6, 2, 2, 40, 0, {5, 0x12, 0, 0, 3, 0x34, 0, 1}, 0},
      {"rle8_no_end.bmp", 8, 3, 1, 1, 40, 0, {2, 3}, 0},
      {"rle8_outside.bmp", 8, 3, 2, 1, 40, 0, {5, 4, 0, 2, 9, 0, 0, 0, 0, 2, 0, 9, 1, 1}, 0},
      {"rle8_16x16.bmp", 8, 16, 16, 1, 40, 0, rle_picture(8), 0},
      {"rle4_16x16.bmp", 4, 16, 16, 2, 40, 0, rle_picture(4), 0},
      {"cut_in_header.bmp", 24, 1, 1, 0, 40, 0, {1, 2, 3, 0}, 30},
      {"cut_in_table.bmp", 8, 2, 1, 0, 40, 0, {1, 2, 0, 0}, 54 + 600},
      {"cut_in_pixels.bmp", 24, 2, 3, 0, 40, 0, ramp(24, 7), 54 + 12},
      {"cut_in_absolute_run.bmp", 8, 8, 1, 1, 40, 0, {0, 6, 1, 2, 3}, 0},
      {"16bit.bmp", 16, 2, 2, 0, 40, 0, ramp(8, 3), 0},
      {"top_down.bmp", 24, 1, -2, 0, 40, 0, ramp(8, 5), 0},
      {"width_0.bmp", 8, 0, 1, 0, 40, 0, {}, 0},
      {"2bit_5x2.bmp", 2, 5, 2, 0, 40, 0, {0x1B, 0xC0, 0, 0, 0xE4, 0x40, 0, 0}, 0},
      {"16bit_565_3x2.bmp", 16, 3, 2, 3, 40, 0, ramp(16, 37), 0, {0xF800, 0x07E0, 0x001F}},
      {"16bit_444_alpha.bmp", 16, 2, 2, 6, 40, 0, ramp(8, 41), 0,
       {0x0F00, 0x00F0, 0x000F, 0xF000}},
      {"32bit_3x2.bmp", 32, 3, 2, 0, 40, 0, ramp(24, 11), 0},
      {"32bit_v4_bitfields.bmp", 32, 2, 2, 3, 108, 0, ramp(16, 23), 0,
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}},
      {"32bit_v5_10bit_masks.bmp", 32, 2, 1, 3, 124, 0, ramp(8, 53), 0,
       {0x3FF00000, 0x000FFC00, 0x000003FF, 0}},
      {"32bit_top_down.bmp", 32, 2, -2, 0, 40, 0, ramp(16, 17), 0},
      {"8bit_top_down.bmp", 8, 3, -2, 0, 40, 0, {1, 2, 3, 0, 4, 5, 6, 0}, 0},
      {"os2_1bit_10x2.bmp", 1, 10, 2, 0, 12, 0, {0xB2, 0x40, 0, 0, 0x0F, 0xC0, 0, 0}, 0},
      {"os2_8bit_3x2.bmp", 8, 3, 2, 0, 12, 0, {0, 128, 255, 0, 7, 8, 9, 0}, 0},
      {"os2_8bit_short_table.bmp", 8, 3, 1, 0, 12, 0, {2, 0, 1, 0}, 0, {}, 3},
      {"os2_24bit.bmp", 24, 1, 2, 0, 12, 0, {30, 20, 10, 0, 3, 2, 1, 0}, 0},
      {"8bit_short_table.bmp", 8, 3, 1, 0, 40, 16, {15, 0, 7, 0}, 0, {}, 16},
      {"4bit_short_table.bmp", 4, 3, 1, 0, 40, 2, {0x10, 0x10, 0, 0}, 0, {}, 2},
      {"cut_in_short_table.bmp", 8, 2, 1, 0, 40, 16, {1, 2, 0, 0}, 54 + 12, {}, 16},
      {"cut_in_masks.bmp", 16, 1, 1, 3, 40, 0, {0, 0, 0, 0}, 60, {0xF800, 0x07E0, 0x001F}},
      {"overlapping_masks.bmp", 16, 1, 1, 3, 40, 0, {0, 0, 0, 0}, 0, {0xFF00, 0x0FF0, 0x000F}},
      {"1bit_huffman.bmp", 1, 3, 1, 3, 40, 0, {0xA0, 0, 0, 0}, 0},
      {"rle8_top_down.bmp", 8, 2, -2, 1, 40, 0, {2, 3, 0, 1}, 0},
      {"too_wide.bmp", 24, 40000, 10, 0, 40, 0, {1, 2, 3}, 0},
  };
  return seeds;
}

// A picture of the ramp's bytes, rows and padding alike, for the program's
// own writers.
static Picture ramp_picture(int width, int height, int step) {
  Picture picture;
  if (!allocate_picture(width, height, 3, &picture, nullptr)) return picture;
  const Bytes bytes = ramp(picture.size_bytes(), step);
  std::copy(bytes.begin(), bytes.end(), picture.pixels.get());
  return picture;
}

// A picture through the program's own writer.
static int write_bmp_seed(const std::string& name, int width, int height) {
  const std::string path = out_dir + "/" + name;
  return write_bmp(path.c_str(), ramp_picture(width, height, 13), nullptr);
}

// What a JPEG seed encodes; written straight through libjpeg, so that the
// seeds include the forms the program's writer never makes.
struct JpegSeed {
  const char* name;
  int width;
  int height;
  int components;
  J_COLOR_SPACE colour_space;
  int quality;
  bool progressive;
  unsigned restart_rows;
  std::vector<Bytes> app1;  // APP1 markers written after the header
};

// EXIF data as a camera writes it into APP1: "Exif\0\0", the TIFF header in
// Intel ("II") or Motorola ("MM") byte order, and IFD 0 with one entry, the
// Orientation (tag 0x0112, one SHORT). next_ifd is the offset of IFD 1.
static Bytes exif_orientation(bool motorola, int orientation, std::uint32_t next_ifd) {
  Bytes tiff = {'E', 'x', 'i', 'f', 0, 0};
  auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = motorola ? 8 * (size - 1 - i) : 8 * i;
      tiff.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  tiff.push_back(motorola ? 'M' : 'I');
  tiff.push_back(motorola ? 'M' : 'I');
  put(42, 2);
  put(8, 4);       // IFD 0 right after the TIFF header
  put(1, 2);       // one entry
  put(0x0112, 2);  // Orientation
  put(3, 2);       // SHORT
  put(1, 4);       // one value
  put(static_cast<std::uint32_t>(orientation), 2);
  put(0, 2);
  put(next_ifd, 4);
  return tiff;
}

static Bytes first_bytes(Bytes bytes, std::size_t count) {
  bytes.resize(std::min(count, bytes.size()));
  return bytes;
}

static Bytes xmp_packet() {
  const char text[] = "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  return Bytes(text, text + sizeof text - 1);
}

static const std::vector<JpegSeed>& jpeg_seeds() {
  static const std::vector<JpegSeed> seeds = {
      {"grey_9x7.jpg", 9, 7, 1, JCS_GRAYSCALE, 80, false, 0, {}},
      {"progressive_16x16.jpg", 16, 16, 3, JCS_RGB, 60, true, 0, {}},
      {"cmyk_8x8.jpg", 8, 8, 4, JCS_CMYK, 70, false, 0, {}},
      {"restarts_24x16.jpg", 24, 16, 3, JCS_RGB, 50, false, 1, {}},
      {"exif_6_intel_16x8.jpg", 16, 8, 3, JCS_RGB, 80, false, 0,
       {exif_orientation(false, 6, 0)}},
      {"exif_8_motorola_9x17.jpg", 9, 17, 3, JCS_RGB, 80, true, 0,
       {exif_orientation(true, 8, 0)}},
      {"exif_3_after_xmp_8x8.jpg", 8, 8, 3, JCS_RGB, 80, false, 0,
       {xmp_packet(), exif_orientation(false, 3, 0)}},
      {"exif_5_grey_7x3.jpg", 7, 3, 1, JCS_GRAYSCALE, 80, false, 0,
       {exif_orientation(true, 5, 0)}},
      // IFD 1 is IFD 0 again, then lies outside the data, then is cut off.
      {"exif_ifd_loop_8x8.jpg", 8, 8, 3, JCS_RGB, 80, false, 0,
       {exif_orientation(false, 7, 8)}},
      {"exif_ifd_outside_8x8.jpg", 8, 8, 3, JCS_RGB, 80, false, 0,
       {exif_orientation(true, 2, 0xFFFFFF00)}},
      {"exif_cut_8x8.jpg", 8, 8, 3, JCS_RGB, 80, false, 0,
       {first_bytes(exif_orientation(false, 6, 0), 20)}},
  };
  return seeds;
}

static int encode_jpeg(const JpegSeed& seed) {
  const std::string path = out_dir + "/" + seed.name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::perror(path.c_str());
    return 0;
  }
  jpeg_compress_struct codec{};
  jpeg_error_mgr errors;
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = static_cast<JDIMENSION>(seed.width);
  codec.image_height = static_cast<JDIMENSION>(seed.height);
  codec.input_components = seed.components;
  codec.in_color_space = seed.colour_space;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, seed.quality, TRUE);
  if (seed.progressive) jpeg_simple_progression(&codec);
  codec.restart_in_rows = static_cast<int>(seed.restart_rows);
  jpeg_start_compress(&codec, TRUE);
  for (const Bytes& marker : seed.app1)
    jpeg_write_marker(&codec, JPEG_APP0 + 1, marker.data(), static_cast<unsigned>(marker.size()));
  Bytes row = ramp(static_cast<std::size_t>(seed.width) * seed.components, 9);
  JSAMPROW rows[1] = {row.data()};
  while (codec.next_scanline < codec.image_height) {
    for (std::uint8_t& sample : row) sample = static_cast<std::uint8_t>(sample + 5);
    jpeg_write_scanlines(&codec, rows, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0;
}

// Colour pictures through the program's own writer, one cut short and one
// with damaged entropy data.
static int write_jpeg_seeds() {
  struct Size {
    const char* name;
    int width;
    int height;
    int quality;
  };
  const std::vector<Size> sizes = {
      {"colour_8x8.jpg", 8, 8, 75}, {"colour_17x5.jpg", 17, 5, 95}, {"colour_1x1.jpg", 1, 1, 10}};
  int ok = 1;
  Bytes whole;
  for (const Size& size : sizes) {
    const std::string path = out_dir + "/" + size.name;
    ok &= write_jpeg(path.c_str(), ramp_picture(size.width, size.height, 29), size.quality,
                     nullptr);
  }
  std::FILE* file = std::fopen((out_dir + "/colour_17x5.jpg").c_str(), "rb");
  if (!file) return 0;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    whole.push_back(static_cast<std::uint8_t>(c));
  std::fclose(file);
  ok &= write_file("colour_17x5_cut.jpg", Bytes(whole.begin(), whole.begin() + whole.size() / 2));
  for (std::size_t i = whole.size() * 3 / 4; i < whole.size() - 2; i += 7) whole[i] ^= 0x5A;
  ok &= write_file("colour_17x5_damaged.jpg", whole);
  return ok;
}

// Light path files: sound ones in every accepted form, and each kind of
// refusal.
static int write_path_seeds() {
  static const struct {
    const char* name;
    const char* text;
  } seeds[] = {
      {"drag.path", "400,300\n401,302\n405,310\n"},
      {"blanks.path", " -5 ,\t6\r\n\n7,8"},
      {"limits.path", "-1000000,1000000\n1000000,-1000000\n"},
      {"bad_line.path", "1,2\n3;4\n"},
      {"out_of_range.path", "1000001,0\n"},
      {"long_line.path", "1,                                                                 2\n"},
      {"empty.path", ""},
  };
  int ok = 1;
  for (const auto& seed : seeds)
    ok &= write_file(seed.name, Bytes(seed.text, seed.text + std::strlen(seed.text)));
  return ok;
}

// Palette files: a whole one, ramps cut short and run long, and empty.
static int write_palette_seeds() {
  static const struct {
    const char* name;
    std::size_t size;
  } seeds[] = {
      {"ramp_768.pal", 768}, {"short_767.pal", 767}, {"short_1.pal", 1},
      {"long_769.pal", 769}, {"long_2000.pal", 2000}, {"empty.pal", 0},
  };
  int ok = 1;
  for (const auto& seed : seeds) ok &= write_file(seed.name, ramp(seed.size, 1));
  return ok;
}

// What a PNG seed encodes, through the fixture generator.
struct PngSeed {
  const char* name;
  int colour_type;
  int bit_depth;
  int width;
  int height;
  int interlaced;
  bool transparent;  // alpha for palette entries, or one transparent colour
};

static const std::vector<PngSeed>& png_seeds() {
  static const std::vector<PngSeed> seeds = {
      {"grey1_9x3.png", kPngGrey, 1, 9, 3, 0, false},
      {"grey2_5x3.png", kPngGrey, 2, 5, 3, 0, false},
      {"grey4_5x3_interlaced.png", kPngGrey, 4, 5, 3, 1, false},
      {"grey8_4x4_transparent.png", kPngGrey, 8, 4, 4, 0, true},
      {"grey16_3x3.png", kPngGrey, 16, 3, 3, 0, false},
      {"grey_alpha8_4x3.png", kPngGreyAlpha, 8, 4, 3, 0, false},
      {"grey_alpha16_3x2.png", kPngGreyAlpha, 16, 3, 2, 1, false},
      {"rgb8_8x8.png", kPngRgb, 8, 8, 8, 0, false},
      {"rgb8_9x9_interlaced.png", kPngRgb, 8, 9, 9, 1, false},
      {"rgb8_5x4_transparent.png", kPngRgb, 8, 5, 4, 0, true},
      {"rgb16_4x3.png", kPngRgb, 16, 4, 3, 0, false},
      {"rgb16_3x5_transparent.png", kPngRgb, 16, 3, 5, 1, true},
      {"rgba8_6x5.png", kPngRgba, 8, 6, 5, 0, false},
      {"rgba8_7x7_interlaced.png", kPngRgba, 8, 7, 7, 1, false},
      {"rgba16_3x3.png", kPngRgba, 16, 3, 3, 0, false},
      {"palette1_17x2.png", kPngPalette, 1, 17, 2, 0, false},
      {"palette2_6x6_interlaced.png", kPngPalette, 2, 6, 6, 1, true},
      {"palette4_5x5_transparent.png", kPngPalette, 4, 5, 5, 0, true},
      {"palette8_16x16.png", kPngPalette, 8, 16, 16, 0, false},
  };
  return seeds;
}

static Bytes encode_png_seed(const PngSeed& seed) {
  PngFixture f;
  f.width = seed.width;
  f.height = seed.height;
  f.colour_type = seed.colour_type;
  f.bit_depth = seed.bit_depth;
  f.interlaced = seed.interlaced;
  const int channels = png_fixture_channels(seed.colour_type);
  f.samples = png_fixture_pattern(seed.width, seed.height, channels, seed.bit_depth);
  if (seed.colour_type == kPngPalette) f.palette = ramp(3u << seed.bit_depth, 23);
  if (seed.transparent && seed.colour_type == kPngPalette) f.palette_alpha = {0, 90, 255};
  if (seed.transparent && seed.colour_type != kPngPalette)
    f.transparent.assign(f.samples.begin(), f.samples.begin() + std::min(channels, 3));
  return encode_png_fixture(f);
}

// Every seed, then damaged forms of one: cut short, a wrong checksum, a
// damaged compressed stream behind a right checksum, no end chunk, and
// headers claiming sizes the reader refuses.
static int write_png_seeds() {
  int ok = 1;
  for (const PngSeed& seed : png_seeds()) ok &= write_file(seed.name, encode_png_seed(seed));
  ok &= write_png((out_dir + "/writer_7x5.png").c_str(), ramp_picture(7, 5, 31), nullptr);
  const Bytes whole = encode_png_seed({"", kPngRgb, 8, 8, 8, 0, false});
  const std::size_t data = find_png_chunk(whole, "IDAT");
  ok &= write_file("rgb8_cut.png", Bytes(whole.begin(), whole.begin() + data + 30));
  ok &= write_file("rgb8_no_end.png", Bytes(whole.begin(), whole.end() - 12));
  Bytes bad_crc = whole;
  bad_crc[data + 4] ^= 0x20;  // the chunk type's case changes, its checksum does not
  ok &= write_file("rgb8_bad_crc.png", bad_crc);
  Bytes bad_stream = whole;
  for (std::size_t i = data + 12; i < bad_stream.size() - 16; i += 5) bad_stream[i] ^= 0x3C;
  fix_png_chunk_crc(&bad_stream, data);
  ok &= write_file("rgb8_bad_stream.png", bad_stream);
  const std::uint32_t sizes[][2] = {{32768, 1}, {1, 40000}, {32767, 32767}, {0, 8}};
  for (const auto& size : sizes) {
    Bytes claim = whole;
    set_png_size(&claim, size[0], size[1]);
    const std::string name =
        "claims_" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".png";
    ok &= write_file(name, claim);
  }
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  const std::string root = argv[1];
  std::error_code error;
  std::filesystem::create_directories(root + "/bmp", error);
  std::filesystem::create_directories(root + "/jpeg", error);
  std::filesystem::create_directories(root + "/path", error);
  std::filesystem::create_directories(root + "/palette", error);
  std::filesystem::create_directories(root + "/png", error);
  int ok = 1;
  out_dir = root + "/bmp";
  for (const BmpSeed& seed : bmp_seeds()) ok &= write_file(seed.name, bmp_file(seed));
  ok &= write_bmp_seed("writer_7x5.bmp", 7, 5);
  ok &= write_bmp_seed("writer_1x1.bmp", 1, 1);
  out_dir = root + "/jpeg";
  for (const JpegSeed& seed : jpeg_seeds()) ok &= encode_jpeg(seed);
  ok &= write_jpeg_seeds();
  out_dir = root + "/path";
  ok &= write_path_seeds();
  out_dir = root + "/palette";
  ok &= write_palette_seeds();
  out_dir = root + "/png";
  ok &= write_png_seeds();
  return ok ? 0 : 1;
}
