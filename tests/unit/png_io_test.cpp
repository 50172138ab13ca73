// PNG reading and writing through the real libpng, on real files made by the
// fixture generator: every colour type and bit depth, interlaced or not,
// with and without transparency, damaged files and the size limits; the
// same bytes also read from memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "base/rgb_image.h"
#include "imageio/png_io.h"
#include "png_fixture.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using PngIo = ScratchFolder;

void decode(const std::string& file, Decoded* out) {
  decode_with(
      [&](Picture* picture, Failure* why) {
        return read_png(file.c_str(), kMaxMegapixelsRange.start, picture, why);
      },
      file, out);
}

// The same from the bytes in memory; what is said still names the file.
void decode_memory(const Bytes& bytes, const std::string& file, Decoded* out) {
  decode_with(
      [&](Picture* picture, Failure* why) {
        return read_png_memory(bytes.data(), bytes.size(), kMaxMegapixelsRange.start, picture, why);
      },
      file, out);
}

// A picture of the colour type and depth with the generator's pattern; a
// palette has an entry for every index the depth can hold.
PngFixture fixture(int colour_type, int bit_depth, int width, int height, int interlaced = 0) {
  PngFixture f;
  f.width = width;
  f.height = height;
  f.colour_type = colour_type;
  f.bit_depth = bit_depth;
  f.interlaced = interlaced;
  f.samples = png_fixture_pattern(width, height, png_fixture_channels(colour_type), bit_depth);
  if (colour_type == kPngPalette)
    for (int i = 0; i < 1 << bit_depth; ++i)
      for (int c = 0; c < 3; ++c)
        f.palette.push_back(static_cast<std::uint8_t>(i * 37 + c * 90 + 5));
  return f;
}

// Transparency of the colour type's own kind: alpha for the first palette
// entries, or the colour of the top-left pixel (the second one for RGB).
PngFixture with_transparency(PngFixture f) {
  if (f.colour_type == kPngPalette) {
    f.palette_alpha = {0, 128, 255};
    return f;
  }
  const int channels = png_fixture_channels(f.colour_type);
  const std::size_t first = f.colour_type == kPngRgb ? 3 : 0;
  f.transparent.assign(f.samples.begin() + first, f.samples.begin() + first + channels);
  return f;
}

int to_8_bits(std::uint32_t sample, int bit_depth) {
  if (bit_depth == 16) return static_cast<int>((sample * 255 + 32767) / 65535);
  return static_cast<int>(sample * 255 / ((1u << bit_depth) - 1));
}

int over_black(int colour, int alpha) { return (colour * alpha + 127) / 255; }

// What the reader should make of pixel (x, y), counted from the top: R, G, B
// for colour pictures, grey (and alpha) as stored for greyscale ones.
std::vector<int> expected_pixel(const PngFixture& f, int x, int y) {
  const int channels = png_fixture_channels(f.colour_type);
  const std::uint16_t* s = &f.samples[(static_cast<std::size_t>(y) * f.width + x) * channels];
  const int d = f.bit_depth;
  switch (f.colour_type) {
    case kPngGrey: return {to_8_bits(s[0], d)};
    case kPngGreyAlpha: return {to_8_bits(s[0], d), to_8_bits(s[1], d)};
    case kPngPalette: {
      const int alpha = s[0] < f.palette_alpha.size() ? f.palette_alpha[s[0]] : 255;
      std::vector<int> rgb;
      for (int c = 0; c < 3; ++c) rgb.push_back(over_black(f.palette[3 * s[0] + c], alpha));
      return rgb;
    }
    default: {
      int alpha = f.colour_type == kPngRgba ? to_8_bits(s[3], d) : 255;
      if (!f.transparent.empty() && std::equal(s, s + 3, f.transparent.begin())) alpha = 0;
      return {over_black(to_8_bits(s[0], d), alpha), over_black(to_8_bits(s[1], d), alpha),
              over_black(to_8_bits(s[2], d), alpha)};
    }
  }
}

// Compares every pixel, top row of the picture in the last buffer row, and
// counts the ones that differ.
int pixels_differing(const PngFixture& f, const Picture& d) {
  int differing = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const std::vector<int> want = expected_pixel(f, x, y);
      const std::uint8_t* got = d.row(f.height - 1 - y) + x * d.components;
      for (std::size_t c = 0; c < want.size(); ++c)
        if (got[c] != want[c]) ++differing;
    }
  return differing;
}

// Writers copy whole rows, so the padding must not carry stray bytes.
int padding_bytes_set(const Picture& d) {
  const int used = d.width * d.components;
  int set = 0;
  for (int row = 0; row < d.height; ++row)
    for (int i = used; i < d.row_bytes(); ++i) set += d.row(row)[i] != 0;
  return set;
}

TEST_F(PngIo, ReadsEveryColourTypeAndDepth) {
  struct Case {
    const char* name;
    PngFixture picture;
    int components;
  };
  const Case cases[] = {
      {"rgb 8", fixture(kPngRgb, 8, 5, 3), 3},
      {"rgb 16", fixture(kPngRgb, 16, 5, 3), 3},
      {"rgb 8, 1 x 1", fixture(kPngRgb, 8, 1, 1), 3},
      {"rgb 8 interlaced", fixture(kPngRgb, 8, 7, 9, 1), 3},
      {"rgb 16 interlaced, fewer pixels than passes", fixture(kPngRgb, 16, 3, 2, 1), 3},
      {"rgb 8, one colour transparent", with_transparency(fixture(kPngRgb, 8, 6, 4)), 3},
      {"rgb 16, one colour transparent", with_transparency(fixture(kPngRgb, 16, 6, 4)), 3},
      {"rgba 8", fixture(kPngRgba, 8, 5, 3), 3},
      {"rgba 16", fixture(kPngRgba, 16, 5, 3), 3},
      {"rgba 8 interlaced", fixture(kPngRgba, 8, 9, 7, 1), 3},
      {"palette 1", fixture(kPngPalette, 1, 13, 3), 3},
      {"palette 2", fixture(kPngPalette, 2, 7, 3), 3},
      {"palette 4", fixture(kPngPalette, 4, 5, 3), 3},
      {"palette 8", fixture(kPngPalette, 8, 5, 3), 3},
      {"palette 2 interlaced", fixture(kPngPalette, 2, 11, 10, 1), 3},
      {"palette 4, alpha for three entries", with_transparency(fixture(kPngPalette, 4, 9, 5)), 3},
      {"grey 1", fixture(kPngGrey, 1, 11, 3), 1},
      {"grey 2", fixture(kPngGrey, 2, 5, 3), 1},
      {"grey 4", fixture(kPngGrey, 4, 5, 3), 1},
      {"grey 8", fixture(kPngGrey, 8, 5, 3), 1},
      {"grey 16 interlaced", fixture(kPngGrey, 16, 5, 3, 1), 1},
      {"grey 8, one level transparent", with_transparency(fixture(kPngGrey, 8, 5, 3)), 1},
      {"grey and alpha 8", fixture(kPngGreyAlpha, 8, 5, 3), 2},
      {"grey and alpha 16", fixture(kPngGreyAlpha, 16, 3, 3), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("picture.png");
    const Bytes bytes = encode_png_fixture(c.picture);
    ASSERT_FALSE(bytes.empty());
    write_file(file, bytes);
    Decoded d;
    decode(file, &d);
    ASSERT_TRUE(d.ok) << d.said;
    EXPECT_EQ(d.said, "");
    EXPECT_EQ(d.picture.width, c.picture.width);
    EXPECT_EQ(d.picture.height, c.picture.height);
    ASSERT_EQ(d.picture.components, c.components);
    EXPECT_EQ(pixels_differing(c.picture, d.picture), 0);
    EXPECT_EQ(padding_bytes_set(d.picture), 0);

    Decoded from_memory;
    decode_memory(bytes, file, &from_memory);
    ASSERT_TRUE(from_memory.ok) << from_memory.said;
    EXPECT_EQ(from_memory.said, "");
    EXPECT_EQ(from_memory.picture.width, c.picture.width);
    EXPECT_EQ(from_memory.picture.height, c.picture.height);
    EXPECT_EQ(from_memory.picture.components, c.components);
    EXPECT_EQ(pixels_of(from_memory.picture), pixels_of(d.picture));
  }
}

// Samples written out by hand, so that the rounding is checked against
// numbers rather than against the test's own formula.
TEST_F(PngIo, RoundsSixteenBitChannelsAndCompositesAlphaOverBlack) {
  PngFixture f;
  f.width = 3;
  f.height = 1;
  f.colour_type = kPngRgba;
  f.bit_depth = 16;
  f.samples = {0x12FF, 0x1280, 0xFFFF, 0xFFFF,    // opaque: 0x12FF rounds up to 19
               51400, 25700, 12850, 0x8080,       // 200, 100, 50 at half: 100, 50, 25
               0xFFFF, 0xFFFF, 0xFFFF, 0x0000};   // fully transparent: black
  write_file(path("rgba16.png"), encode_png_fixture(f));
  Decoded d;
  decode(path("rgba16.png"), &d);
  ASSERT_TRUE(d.ok) << d.said;
  const Bytes want = {19, 18, 255, 100, 50, 25, 0, 0, 0};
  EXPECT_EQ(Bytes(d.picture.pixels.get(), d.picture.pixels.get() + 9), want);
}

// The window icon's reading keeps alpha: a 2 x 1 picture of each kind that
// can carry it, or not, and greyscale still comes back grey for the caller
// to refuse. Rows bottom first; this one row holds both pixels.
TEST_F(PngIo, ReadingWithAlphaKeepsTransparency) {
  PngFixture rgba;
  rgba.width = 2;
  rgba.height = 1;
  rgba.colour_type = kPngRgba;
  rgba.samples = {10, 20, 30, 0, 40, 50, 60, 128};
  PngFixture rgb = rgba;
  rgb.colour_type = kPngRgb;
  rgb.samples = {10, 20, 30, 40, 50, 60};
  PngFixture keyed = rgb;  // RGB with one colour marked transparent
  keyed.transparent = {40, 50, 60};
  PngFixture palette = rgb;
  palette.colour_type = kPngPalette;
  palette.samples = {1, 0};
  palette.palette = {7, 8, 9, 1, 2, 3};
  palette.palette_alpha = {200};
  PngFixture grey = rgb;
  grey.colour_type = kPngGrey;
  grey.samples = {90, 91};
  struct Case {
    const char* name;
    const PngFixture* fixture;
    int components;
    Bytes pixels;
  };
  const Case cases[] = {
      {"rgba.png", &rgba, 4, {10, 20, 30, 0, 40, 50, 60, 128}},
      {"rgb.png", &rgb, 4, {10, 20, 30, 255, 40, 50, 60, 255}},
      {"keyed.png", &keyed, 4, {10, 20, 30, 255, 40, 50, 60, 0}},
      {"palette.png", &palette, 4, {1, 2, 3, 255, 7, 8, 9, 200}},
      {"grey.png", &grey, 1, {90, 91}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_file(path(c.name), encode_png_fixture(*c.fixture)));
    Picture picture;
    Failure why;
    ASSERT_TRUE(read_png_with_alpha(path(c.name).c_str(), &picture, &why));
    EXPECT_EQ(picture.components, c.components);
    EXPECT_EQ(Bytes(picture.pixels.get(), picture.pixels.get() + c.pixels.size()), c.pixels);
  }
}

TEST_F(PngIo, RefusesDamagedFilesWithTheReason) {
  const Bytes good = encode_png_fixture(fixture(kPngRgb, 8, 16, 16));
  const std::size_t data = find_png_chunk(good, "IDAT");
  ASSERT_NE(data, 0u);
  const std::size_t data_length = static_cast<std::size_t>(good[data]) << 24 |
                                  good[data + 1] << 16 | good[data + 2] << 8 | good[data + 3];
  Bytes bad_crc = good;
  bad_crc[data + 8 + data_length] ^= 0xFF;
  Bytes bad_stream = good;  // a damaged stream behind a correct CRC
  bad_stream[data + 8] ^= 0xFF;
  fix_png_chunk_crc(&bad_stream, data);
  Bytes no_width = good;
  set_png_size(&no_width, 0, 16);
  const std::string hello = "hello, world\n";
  const Bytes text(hello.begin(), hello.end());
  struct Case {
    const char* name;
    Bytes bytes;
    std::string reason;
  };
  const std::string cut = "the file ends too early";
  const Case cases[] = {
      {"cut in the image data", Bytes(good.begin(), good.begin() + data + 20), cut},
      {"cut before the end", Bytes(good.begin(), good.end() - 12), cut},
      {"only the signature", Bytes(good.begin(), good.begin() + 8), cut},
      {"image data CRC", bad_crc, "IDAT: CRC error"},
      {"compressed stream", bad_stream, "IDAT: invalid window size (libpng)"},
      {"width 0", no_width, "Invalid IHDR data"},
      {"not a PNG file", text, "Not a PNG file"},
      {"empty", {}, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("damaged.png");
    write_file(file, c.bytes);
    Decoded d;
    decode(file, &d);
    EXPECT_EQ(d.said, "embossa: " + file + ": can't read the PNG picture: " + c.reason + "\n");
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.picture.empty());
    Decoded from_memory;
    decode_memory(c.bytes, file, &from_memory);
    EXPECT_EQ(from_memory.said, d.said) << "read from memory";
    EXPECT_FALSE(from_memory.ok);
  }
}

TEST_F(PngIo, RefusesAFileItCannotOpenWithTheReason) {
  const std::string file = path("missing.png");
  Decoded d;
  decode(file, &d);
  EXPECT_EQ(d.said,
            "embossa: " + file + ": can't open the PNG picture: No such file or directory\n");
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.picture.empty());
}

// The limit and one past it on each side, and a picture within it whose
// rows would not fit in an int; sizes past it are only claimed by the header,
// and refused before the data would be read.
TEST_F(PngIo, RefusesASideOver32767BeforeAllocating) {
  const char* const side = "at most 32767 a side";
  const char* const memory = "2 GiB or more in memory";
  struct Case {
    std::uint32_t width, height;
    bool real;          // a whole picture of this size, not just a header
    const char* limit;  // the limit it is over; null: read
  };
  const Case cases[] = {
      {32767, 1, true, nullptr},      {32768, 1, false, side},       {1, 32767, true, nullptr},
      {1, 32768, false, side},        {100000, 100000, false, side}, {40000, 8, false, side},
      {32767, 32767, false, memory},  {0x7FFFFFFF, 1, false, side},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    Bytes bytes;
    if (c.real) {
      PngFixture f = fixture(kPngRgb, 8, static_cast<int>(c.width), static_cast<int>(c.height));
      bytes = encode_png_fixture(f);
    } else {
      bytes = encode_png_fixture(fixture(kPngRgb, 8, 4, 4));
      set_png_size(&bytes, c.width, c.height);
    }
    const std::string file = path("large.png");
    write_file(file, bytes);
    Decoded d;
    decode(file, &d);
    EXPECT_EQ(d.ok, c.limit == nullptr) << d.said;
    if (!c.limit) {
      EXPECT_EQ(d.said, "");
      EXPECT_EQ(d.picture.width, static_cast<int>(c.width));
      continue;
    }
    EXPECT_EQ(d.said, "embossa: " + file + ": picture too large (" + std::to_string(c.width) +
                            " x " + std::to_string(c.height) + " pixels; " + c.limit + ")\n");
    EXPECT_TRUE(d.picture.empty());
  }
}

TEST_F(PngIo, SignatureTellsPngFilesApart) {
  const Bytes png = encode_png_fixture(fixture(kPngRgb, 8, 2, 2));
  struct Case {
    const char* name;
    Bytes bytes;
    long count;
    int is_png;
  };
  const Case cases[] = {
      {"png", png, 8, 1},
      {"png, seven bytes", png, 7, 0},
      {"png, nothing read", png, -1, 0},
      {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F'}, 8, 0},
      {"bmp", {'B', 'M', 0, 0, 0, 0, 0, 0}, 8, 0},
      {"png after a line-end conversion", {0x89, 'P', 'N', 'G', '\n', 0x1A, '\n', 0}, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_png_signature(c.bytes.data(), c.count), c.is_png);
  }
}

TEST_F(PngIo, WritesRgbThatReadsBackExactly) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{7, 5}, {1, 1}, {4, 3}, {1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const Bytes image = pattern_image(c.width, c.height);
    const std::string file = path("out.png");
    Failure why;
    ASSERT_TRUE(write_png(file.c_str(), picture_of(image, c.width, c.height), &why))
        << printed(why, file);
    const Bytes bytes = read_file(file);
    // 8-bit RGB, not interlaced.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes[24], 8);
    EXPECT_EQ(bytes[25], kPngRgb);
    EXPECT_EQ(bytes[28], 0);
    Decoded d;
    decode(file, &d);
    ASSERT_TRUE(d.ok) << d.said;
    ASSERT_EQ(d.picture.components, 3);
    for (int row = 0; row < c.height; ++row) {
      SCOPED_TRACE(row);
      const std::uint8_t* got = d.picture.row(row);
      const auto want = image.begin() + row * rgb_row_stride(c.width);
      EXPECT_EQ(Bytes(got, got + 3 * c.width), Bytes(want, want + 3 * c.width));
    }
  }
}

// A picture claiming a size no picture has, or not RGB, is refused before
// any file is created.
TEST_F(PngIo, WriterRefusesWithTheReasonAndLeavesNoFile) {
  auto claiming = [](int width, int height, int components) {
    Picture picture = picture_of(pattern_image(4, 4), 4, 4);
    picture.width = width;
    picture.height = height;
    picture.components = components;
    return picture;
  };
  struct Case {
    std::string file;
    Picture picture;
    std::string reason;
  };
  Case cases[] = {
      {path("no-such-dir/out.png"), claiming(4, 4, 3),
       "can't create the file: No such file or directory"},
      {path("empty.png"), claiming(0, 4, 3), "a PNG file can't hold a 0 x 4 picture"},
      {path("negative.png"), claiming(4, -1, 3), "a PNG file can't hold a 4 x -1 picture"},
      {path("grey.png"), claiming(4, 4, 1), "a PNG file can't hold a 4 x 4 picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Failure why;
    EXPECT_FALSE(write_png(c.file.c_str(), c.picture, &why));
    EXPECT_EQ(printed(why, c.file), "embossa: " + c.file + ": " + c.reason + "\n");
    EXPECT_FALSE(file_exists(c.file));
  }
}

// An output that names a device which is always full: the writer says so
// and leaves the name alone, since it is no file of its own making.
TEST_F(PngIo, WriterReportsADeviceItCannotFill) {
  const std::string link = path("full.png");
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  Failure why;
  EXPECT_FALSE(write_png(link.c_str(), picture_of(pattern_image(64, 64), 64, 64), &why));
  EXPECT_EQ(printed(why, link),
            "embossa: " + link + ": can't write the file: No space left on device\n");
  struct stat info;
  EXPECT_EQ(lstat(link.c_str(), &info), 0) << "the writer removed what it did not make";
}

// A disk that fills up part-way: the file size limit makes the writes fail.
// Run in a child so the limit binds nothing else. Noise, which no
// compression makes fit in the limit.
int write_png_on_a_full_disk(const std::string& file) {
  limit_file_size(4096);
  const Bytes image = noise_bytes(rgb_image_bytes(256, 256), 12345);
  return write_png(file.c_str(), picture_of(image, 256, 256), nullptr) ? 1 : 0;
}

TEST_F(PngIo, WriterRemovesTheFileWhenTheDiskFillsUp) {
  const std::string file = path("full.png");
  EXPECT_EXIT(std::_Exit(write_png_on_a_full_disk(file)), ::testing::ExitedWithCode(0), "")
      << "write_png reported success on a full disk";
  EXPECT_FALSE(file_exists(file));
}

}  // namespace
