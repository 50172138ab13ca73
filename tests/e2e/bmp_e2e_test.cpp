// BMP pictures in the real window: every pixel as the file describes it, and
// as embossa-render --source writes it.
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_harness.h"

using BmpPicture = E2eTest;

// 37 x 23: no row of any depth fills a multiple of 4 bytes by itself.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Colour-table index of a pixel, y counted from the top: runs of 3 along a
// row, so that run-length codes have runs to encode.
static int table_index(int x, int y, int colours) { return (x / 3 + 2 * y) % colours; }

// The byte wraps at 256: index 7 in channel 0 gives 270, stored as 14. As 37 is odd, no two
// indexes below 256 share a value within a channel, so a wrong index shows as a wrong colour.
static std::uint8_t table_channel(int index, int channel) {
  return static_cast<std::uint8_t>(index * 37 + channel * 85 + 11);
}

// Channels count 0 red, 1 green, 2 blue. Sums past 255 wrap too: x 36, y 22 gives a red of 318,
// stored as 62.
static std::uint8_t true_channel(int x, int y, int channel) {
  const int values[3] = {x * 7 + y * 3, x * 2 + y * 11, (x ^ y) * 6};
  return static_cast<std::uint8_t>(values[channel]);
}

// Lowest byte first, whatever the host's byte order: 54 in 4 bytes is 36 00 00 00 in hex.
static void put_le(std::string* bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) *bytes += static_cast<char>(value >> (8 * i));
}

// Top row first and red first, straight from the pixel formulas, so it shares none of the file's
// row order, packing or padding.
static ScreenPicture expected_picture(int bits) {
  ScreenPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c)
        picture.rgb.push_back(bits == 24 ? true_channel(x, y, c)
                                         : table_channel(table_index(x, y, 1 << bits), c));
  return picture;
}

// One file row (bottom row first), padded to 4 bytes.
static std::string plain_row(int bits, int y) {
  std::string row;
  std::uint32_t pending = 0;
  int pending_bits = 0;
  for (int x = 0; x < kWidth; ++x) {
    if (bits == 24) {
      // The file holds blue, green, red.
      for (int c = 2; c >= 0; --c) row += static_cast<char>(true_channel(x, y, c));
      continue;
    }
    // The leftmost pixel ends up in the highest bits: a byte takes eight pixels at 1 bit, two at 4
    // bits, one at 8.
    pending = pending << bits | static_cast<std::uint32_t>(table_index(x, y, 1 << bits));
    pending_bits += bits;
    if (pending_bits == 8) {
      row += static_cast<char>(pending);
      pending = 0;
      pending_bits = 0;
    }
  }
  // The last, partly filled byte is moved up to start at its high bit: at 1 bit, 37 pixels leave 5
  // bits, shifted by 3.
  if (pending_bits) row += static_cast<char>(pending << (8 - pending_bits));
  while (row.size() % 4) row += '\0';
  return row;
}

// A row as run-length codes: an absolute run of the first five pixels, then
// encoded runs, then the end of the line.
static std::string rle_row(int bits, int y) {
  const int colours = 1 << bits;
  // A zero byte, then a count. An absolute run needs at least 3 pixels, as counts 0 to 2 are
  // escape codes.
  std::string codes = {0, 5};
  if (bits == 8) {
    for (int x = 0; x < 5; ++x) codes += static_cast<char>(table_index(x, y, colours));
    // Absolute runs are padded to an even number of bytes: 5 indexes and a zero here, 3 packed
    // bytes and a zero at 4 bits.
    codes += '\0';
  } else {
    for (int x = 0; x < 6; x += 2) {
      const int high = table_index(x, y, colours);
      const int low = x + 1 < 5 ? table_index(x + 1, y, colours) : 0;
      codes += static_cast<char>(high << 4 | low);
    }
    codes += '\0';
  }
  // Pixel 5 is the last of its group of three, so the runs are 1, ten of 3, and 1 for pixel 36.
  for (int x = 5; x < kWidth;) {
    const int index = table_index(x, y, colours);
    int run = 0;
    while (x + run < kWidth && table_index(x + run, y, colours) == index) ++run;
    codes += static_cast<char>(run);
    // At 4 bits a run alternates between the byte's two halves, so both hold the index.
    codes += static_cast<char>(bits == 8 ? index : index << 4 | index);
    x += run;
  }
  // The length is given because a plain literal would end at its first zero.
  return codes + std::string("\0\0", 2);
}

static std::string bmp_file(int bits, bool rle) {
  const int colours = bits == 24 ? 0 : 1 << bits;
  std::string data;
  for (int row = 0; row < kHeight; ++row)
    data += rle ? rle_row(bits, kHeight - 1 - row) : plain_row(bits, kHeight - 1 - row);
  // The end-of-bitmap code, after the last row's end of line.
  if (rle) data += std::string("\0\1", 2);
  // 14 bytes of file header, 40 of picture header, then 4 per colour: 1078 at 8 bits, 54 at 24,
  // which has no table.
  const std::uint32_t offset = 54 + 4 * colours;
  std::string file = "BM";
  put_le(&file, offset + static_cast<std::uint32_t>(data.size()), 4);
  put_le(&file, 0, 4);
  put_le(&file, offset, 4);
  put_le(&file, 40, 4);
  put_le(&file, kWidth, 4);
  // A positive height means the bottom row comes first.
  put_le(&file, kHeight, 4);
  put_le(&file, 1, 2);
  put_le(&file, static_cast<std::uint32_t>(bits), 2);
  // Compression: 1 is 8-bit run-length, 2 is 4-bit, 0 none.
  put_le(&file, rle ? (bits == 8 ? 1 : 2) : 0, 4);
  put_le(&file, static_cast<std::uint32_t>(data.size()), 4);
  put_le(&file, 2834, 4);
  put_le(&file, 2834, 4);
  put_le(&file, static_cast<std::uint32_t>(colours), 4);
  put_le(&file, 0, 4);
  for (int i = 0; i < colours; ++i) {
    for (int c = 2; c >= 0; --c) file += static_cast<char>(table_channel(i, c));
    file += '\0';
  }
  return file + data;
}

// The rendered source is checked against the formulas first, then the window against that source,
// so a failure tells a decoding difference from one in display.
TEST_F(BmpPicture, ShowsEveryPixelAsTheFileDescribesIt) {
  struct Case {
    const char* name;
    int bits;
    bool rle;
  };
  const Case cases[] = {
      {"one bit.bmp", 1, false},      {"four bits.bmp", 4, false},
      {"four bits rle.bmp", 4, true}, {"eight bits.bmp", 8, false},
      {"eight bits rle.bmp", 8, true}, {"true colour.bmp", 24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_string(path(c.name), bmp_file(c.bits, c.rle)));
    const ScreenPicture expected = expected_picture(c.bits);
    ScreenPicture source;
    ASSERT_TRUE(render({"--source"}, &source, c.name));
    EXPECT_TRUE(pictures_equal(source, expected)) << "embossa-render --source";
    ASSERT_TRUE(open_viewer(dir_, {c.name}, "", std::string(c.name) + " - Embossa", kWidth,
                            kHeight, &viewer_));
    EXPECT_TRUE(wait_for_picture(viewer_.window, source)) << "the window";
    EXPECT_EQ(child_stderr(viewer_.process), "");
    close_viewer(&viewer_);
  }
}
