// The BMP reader against small files built byte by byte: every bit depth and
// row padding, colour tables, both run-length forms, truncated and hostile
// files, and pictures written by the BMP writer.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/rgb_image.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"

#include "support/sanitizers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_u16(Bytes* bytes, std::size_t at, std::uint32_t value) {
  (*bytes)[at] = static_cast<std::uint8_t>(value);
  (*bytes)[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(Bytes* bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, value & 0xFFFF);
  put_u16(bytes, at + 2, value >> 16);
}

// The colour of table entry i in every file these tests build: no two
// entries alike, none black.
std::array<std::uint8_t, 3> entry_rgb(int i) {
  return {static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(250 - i / 2),
          static_cast<std::uint8_t>(i * 7 + 3)};
}

// What a file holds besides its pixel data.
struct FileLayout {
  int bits;
  std::int32_t width;
  std::int32_t height;
  std::uint32_t compression = 0;
  std::uint32_t info_size = 40;
  std::uint32_t colors_used = 0;
  std::uint32_t gap = 0;  // junk bytes between the colour table and the pixels
};

int table_entries(int bits) { return bits <= 8 ? 1 << bits : 0; }

// Header, the rest of a longer information header (junk), the full colour
// table, the gap (junk) and the pixel data.
Bytes build_bmp(const FileLayout& layout, const Bytes& pixel_data) {
  const std::uint32_t table_at = 14 + layout.info_size;
  const std::uint32_t data_at = table_at + 4 * table_entries(layout.bits) + layout.gap;
  Bytes file(data_at, 0xA5);
  file[0] = 'B';
  file[1] = 'M';
  put_u32(&file, 2, data_at + static_cast<std::uint32_t>(pixel_data.size()));
  put_u32(&file, 6, 0);
  put_u32(&file, 10, data_at);
  put_u32(&file, 14, layout.info_size);
  put_u32(&file, 18, static_cast<std::uint32_t>(layout.width));
  put_u32(&file, 22, static_cast<std::uint32_t>(layout.height));
  put_u16(&file, 26, 1);
  put_u16(&file, 28, static_cast<std::uint32_t>(layout.bits));
  put_u32(&file, 30, layout.compression);
  put_u32(&file, 34, static_cast<std::uint32_t>(pixel_data.size()));
  put_u32(&file, 38, 2834);
  put_u32(&file, 42, 2834);
  put_u32(&file, 46, layout.colors_used);
  put_u32(&file, 50, 0);
  for (int i = 0; i < table_entries(layout.bits); ++i) {
    const auto rgb = entry_rgb(i);
    const std::size_t at = table_at + 4 * static_cast<std::size_t>(i);
    file[at] = rgb[2];
    file[at + 1] = rgb[1];
    file[at + 2] = rgb[0];
    file[at + 3] = 0x77;
  }
  file.insert(file.end(), pixel_data.begin(), pixel_data.end());
  return file;
}

// The RgbImage that a picture of these table entries decodes to, bottom row
// first; -1 is a pixel the file never supplies (black). Padding is black.
Bytes image_of_entries(int width, int height, const std::vector<int>& entries) {
  const int stride = rgb_row_stride(width);
  Bytes image(static_cast<std::size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int entry = entries[static_cast<std::size_t>(y * width + x)];
      if (entry < 0) continue;
      const auto rgb = entry_rgb(entry);
      std::copy(rgb.begin(), rgb.end(), image.begin() + y * stride + 3 * x);
    }
  }
  return image;
}

// The same from R, G, B triples, for 24-bit pictures.
Bytes image_of_rgb(int width, int height, const Bytes& rgb) {
  const int stride = rgb_row_stride(width);
  Bytes image(static_cast<std::size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y)
    std::copy(rgb.begin() + 3 * y * width, rgb.begin() + 3 * (y + 1) * width,
              image.begin() + y * stride);
  return image;
}

// A file that loads, and the picture it must give.
struct DecodeCase {
  const char* name;
  FileLayout layout;
  Bytes pixel_data;
  Bytes expected;
};

struct Loaded {
  int result;
  int width;
  int height;
  int components;
  bool pixels_untouched;
  Bytes image;
};

class BmpReader : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/embossa-bmp-reader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write_file(const Bytes& bytes) {
    const std::string path = dir_ + "/picture.bmp";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (!file) return path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }

  // Loads a file from these bytes; the outputs start as sentinels, so a
  // refusal can be seen to leave them alone.
  Loaded load(const Bytes& bytes) {
    const std::string path = write_file(bytes);
    std::uint8_t sentinel = 0;
    std::uint8_t* pixels = &sentinel;
    Loaded loaded{0, -7, -7, -7, false, {}};
    loaded.result =
        load_bmp(path.c_str(), &pixels, &loaded.width, &loaded.height, &loaded.components);
    loaded.pixels_untouched = pixels == &sentinel;
    if (loaded.result == 1 && pixels != &sentinel && pixels) {
      const int stride = rgb_row_stride(loaded.width);
      loaded.image.assign(pixels, pixels + static_cast<std::size_t>(stride) * loaded.height);
      std::free(pixels);
    }
    return loaded;
  }

  // Runs each case through load_bmp and compares the whole buffer, padding
  // included.
  void run(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
      SCOPED_TRACE(c.name);
      const Loaded loaded = load(build_bmp(c.layout, c.pixel_data));
      ASSERT_EQ(loaded.result, 1);
      EXPECT_EQ(loaded.width, c.layout.width);
      EXPECT_EQ(loaded.height, c.layout.height);
      EXPECT_EQ(loaded.components, 3);
      EXPECT_EQ(loaded.image, c.expected);
    }
  }

  std::string dir_;
};

// Loads path in a process limited to 1 GB of address space. Returns 0 when
// the load failed, handed out no buffer (null) and left the sizes untouched.
int load_under_address_limit(const std::string& path) {
  const rlimit limit{1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &limit);
  std::uint8_t sentinel = 0;
  std::uint8_t* pixels = &sentinel;
  int width = -7;
  int height = -7;
  int components = -7;
  const int result = load_bmp(path.c_str(), &pixels, &width, &height, &components);
  return result == 0 && pixels == nullptr && width == -7 ? 0 : 1;
}

}  // namespace

TEST_F(BmpReader, DecodesEachBitDepthWithRowPadding) {
  run({
      {"1 bit, 10 wide: 4-byte rows, most significant bit first",
       {1, 10, 2},
       {0xB2, 0x7F, 0xEE, 0xEE, 0x01, 0x80, 0x00, 0x00},
       image_of_entries(10, 2, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1,  //
                                0, 0, 0, 0, 0, 0, 0, 1, 1, 0})},
      {"4 bits, 3 wide: the low nibble of the second byte is ignored",
       {4, 3, 2},
       {0x12, 0x3F, 0xEE, 0xEE, 0xFE, 0xDC, 0xEE, 0xEE},
       image_of_entries(3, 2, {1, 2, 3, 15, 14, 13})},
      {"4 bits, 4 wide: exactly 4 pixels per row",
       {4, 4, 2},
       {0x12, 0x34, 0xEE, 0xEE, 0x56, 0x78, 0xEE, 0xEE},
       image_of_entries(4, 2, {1, 2, 3, 4, 5, 6, 7, 8})},
      {"8 bits, 5 wide: 8-byte rows, 3 of them padding",
       {8, 5, 2},
       {10, 20, 30, 40, 255, 0xEE, 0xEE, 0xEE, 0, 1, 2, 3, 4, 0xEE, 0xEE, 0xEE},
       image_of_entries(5, 2, {10, 20, 30, 40, 255, 0, 1, 2, 3, 4})},
      {"24 bits, 1 wide: blue, green, red become red, green, blue",
       {24, 1, 2},
       {30, 20, 10, 0xEE, 3, 2, 1, 0xEE},
       image_of_rgb(1, 2, {10, 20, 30, 1, 2, 3})},
      {"24 bits, 2 wide: 8-byte rows",
       {24, 2, 1},
       {1, 2, 3, 4, 5, 6, 0xEE, 0xEE},
       image_of_rgb(2, 1, {3, 2, 1, 6, 5, 4})},
      {"1 bit with a compression code is read as plain rows",
       {1, 3, 1, 1},
       {0xA0, 0, 0, 0},
       image_of_entries(3, 1, {1, 0, 1})},
      {"24 bits with a compression code is read as plain rows",
       {24, 1, 1, 3},
       {30, 20, 10, 0},
       image_of_rgb(1, 1, {10, 20, 30})},
  });
}

TEST_F(BmpReader, ReadsTheFullColourTableAfterAnyInfoHeader) {
  run({
      {"8 bits, colors_used 16: entry 200 still comes from the table",
       {8, 2, 1, 0, 40, 16},
       {200, 15, 0, 0},
       image_of_entries(2, 1, {200, 15})},
      {"8 bits, colors_used 7",
       {8, 1, 1, 0, 40, 7},
       {255, 0, 0, 0},
       image_of_entries(1, 1, {255})},
      {"4 bits, colors_used 3",
       {4, 2, 1, 0, 40, 3},
       {0xF9, 0, 0, 0},
       image_of_entries(2, 1, {15, 9})},
      {"1 bit, colors_used 1",
       {1, 2, 1, 0, 40, 1},
       {0x40, 0, 0, 0},
       image_of_entries(2, 1, {0, 1})},
      {"108-byte info header: table from byte 122, pixels from data_offset",
       {8, 3, 1, 0, 108, 0, 9},
       {7, 8, 9, 0},
       image_of_entries(3, 1, {7, 8, 9})},
      {"24 bits with a 124-byte info header and a gap before the pixels",
       {24, 1, 1, 0, 124, 0, 5},
       {30, 20, 10, 0},
       image_of_rgb(1, 1, {10, 20, 30})},
  });
}

TEST_F(BmpReader, DecodesRunLengthStreams) {
  run({
      {"8 bits: run, end of line, run, end of bitmap",
       {8, 3, 2, 1},
       {0x03, 0x05, 0x00, 0x00, 0x02, 0x07, 0x00, 0x01},
       image_of_entries(3, 2, {5, 5, 5, 7, 7, -1})},
      {"8 bits: delta to column 1 of row 1",
       {8, 3, 2, 1},
       {0x00, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00, 0x01},
       image_of_entries(3, 2, {-1, -1, -1, -1, 9, -1})},
      {"8 bits: absolute run of 3 consumes its pad byte",
       {8, 5, 1, 1},
       {0x00, 0x03, 0x04, 0x05, 0x06, 0x00, 0x01, 0x07, 0x00, 0x01},
       image_of_entries(5, 1, {4, 5, 6, 7, -1})},
      {"8 bits: absolute run of 4 has no pad byte",
       {8, 5, 1, 1},
       {0x00, 0x04, 0x04, 0x05, 0x06, 0x08, 0x01, 0x07},
       image_of_entries(5, 1, {4, 5, 6, 8, 7})},
      {"4 bits: absolute run of 5 consumes 4 bytes",
       {4, 7, 1, 2},
       {0x00, 0x05, 0x12, 0x34, 0x50, 0x00, 0x01, 0x66, 0x00, 0x01},
       image_of_entries(7, 1, {1, 2, 3, 4, 5, 6, -1})},
      {"4 bits: absolute run of 3 consumes 2 bytes",
       {4, 4, 1, 2},
       {0x00, 0x03, 0xAB, 0xCF, 0x01, 0x22},
       image_of_entries(4, 1, {10, 11, 12, 2})},
      {"4 bits: an encoded run alternates the nibbles, high first",
       {4, 6, 1, 2},
       {0x05, 0x12, 0x00, 0x01},
       image_of_entries(6, 1, {1, 2, 1, 2, 1, -1})},
      {"any non-zero compression is run-length for 8 bits",
       {8, 2, 1, 7},
       {0x02, 0x03},
       image_of_entries(2, 1, {3, 3})},
      {"no end of bitmap: stops at the end of the file",
       {8, 3, 1, 1},
       {0x02, 0x03},
       image_of_entries(3, 1, {3, 3, -1})},
      {"file ends inside a pair",
       {8, 3, 1, 1},
       {0x02, 0x03, 0x05},
       image_of_entries(3, 1, {3, 3, -1})},
      {"file ends inside a delta",
       {8, 3, 1, 1},
       {0x01, 0x03, 0x00, 0x02, 0x01},
       image_of_entries(3, 1, {3, -1, -1})},
      {"file ends inside an absolute run: nothing of it is written",
       {8, 4, 1, 1},
       {0x01, 0x01, 0x00, 0x04, 0x01, 0x02, 0x03},
       image_of_entries(4, 1, {1, -1, -1, -1})},
      {"file ends before an absolute run's pad byte",
       {8, 4, 1, 1},
       {0x00, 0x03, 0x04, 0x05, 0x06},
       image_of_entries(4, 1, {-1, -1, -1, -1})},
  });
}

// Codes that lead outside the picture: the pixels outside are dropped, the
// stream goes on, and nothing lands in another row or past the buffer.
TEST_F(BmpReader, DropsRunLengthPixelsOutsideThePicture) {
  run({
      {"a run past the right edge does not wrap into the next row",
       {8, 3, 2, 1},
       {0x05, 0x04, 0x00, 0x00, 0x01, 0x06, 0x00, 0x01},
       image_of_entries(3, 2, {4, 4, 4, 6, -1, -1})},
      {"an absolute run longer than the row",
       {8, 3, 2, 1},
       {0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x01, 0x09},
       image_of_entries(3, 2, {1, 2, 3, 9, -1, -1})},
      {"a 4-bit run past the right edge",
       {4, 3, 1, 2},
       {0xFF, 0x12},
       image_of_entries(3, 1, {1, 2, 1})},
      {"a delta past the right edge, then back by end of line",
       {8, 3, 2, 1},
       {0x00, 0x02, 0xFF, 0x00, 0x01, 0x07, 0x00, 0x00, 0x01, 0x08},
       image_of_entries(3, 2, {-1, -1, -1, 8, -1, -1})},
      {"a delta past the top row",
       {8, 3, 2, 1},
       {0x00, 0x02, 0x00, 0xFF, 0x01, 0x09, 0x00, 0x02, 0x00, 0xFF, 0x01, 0x09},
       image_of_entries(3, 2, {-1, -1, -1, -1, -1, -1})},
      {"end of line past the top row",
       {8, 2, 1, 1},
       {0x01, 0x03, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0x02, 0x05},
       image_of_entries(2, 1, {3, -1})},
      {"many full-width runs on one row",
       {8, 2, 1, 1},
       Bytes{0xFF, 0x01, 0xFF, 0x02, 0xFF, 0x03, 0xFF, 0x04, 0x00, 0x05, 1, 2, 3, 4, 5, 0},
       image_of_entries(2, 1, {1, 1})},
  });
}

TEST_F(BmpReader, KeepsWhatCameBeforeATruncation) {
  const Bytes rows24 = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  run({
      {"file ends right after the colour table",
       {8, 1, 1},
       {},
       image_of_entries(1, 1, {-1})},
      {"file ends inside the second row",
       {24, 1, 3},
       Bytes(rows24.begin(), rows24.begin() + 6),
       image_of_rgb(1, 3, {3, 2, 1, 0, 0, 0, 0, 0, 0})},
      {"file ends right after the second row",
       {24, 1, 3},
       Bytes(rows24.begin(), rows24.begin() + 8),
       image_of_rgb(1, 3, {3, 2, 1, 6, 5, 4, 0, 0, 0})},
      {"file ends inside the first 1-bit row",
       {1, 9, 2},
       {0xFF, 0x80, 0},
       image_of_entries(9, 2, {-1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                               -1, -1, -1, -1, -1, -1, -1, -1, -1})},
      {"file ends inside the second 4-bit row",
       {4, 2, 2},
       {0x12, 0, 0, 0, 0x34},
       image_of_entries(2, 2, {1, 2, -1, -1})},
  });
}

// A table that the file does not hold in full: nothing is decoded, even when
// the pixel data itself is there, and the load still succeeds.
TEST_F(BmpReader, DecodesNothingWithoutTheWholeColourTable) {
  struct Case {
    const char* name;
    int bits;
    std::uint32_t info_size;  // 0: leave it, cut the file inside the table
  };
  const std::vector<Case> cases = {
      {"8 bits cut one byte short of 256 entries", 8, 0},
      {"4 bits cut one byte short of 16 entries", 4, 0},
      {"1 bit cut one byte short of 2 entries", 1, 0},
      {"8 bits, table placed past the end of the file", 8, 40 + 2000},
      {"1 bit, info_size 0xFFFFFFFF", 1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = build_bmp({c.bits, 2, 1}, {0x31, 0, 0, 0});
    if (c.info_size == 0) {
      file.resize(54 + 4 * table_entries(c.bits) - 1);
    } else {
      put_u32(&file, 14, c.info_size);
    }
    const Loaded loaded = load(file);
    EXPECT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.image, image_of_entries(2, 1, {-1, -1}));
  }
}

TEST_F(BmpReader, DecodesNothingFromADataOffsetPastTheEnd) {
  for (std::uint32_t offset : {2000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    for (int bits : {8, 24}) {
      for (std::uint32_t compression : {0u, 1u}) {
        Bytes file = build_bmp({bits, 1, 1, compression}, {0x01, 0x02, 0x03, 0x00});
        put_u32(&file, 10, offset);
        const Loaded loaded = load(file);
        EXPECT_EQ(loaded.result, 1);
        EXPECT_EQ(loaded.image, Bytes(4, 0));
      }
    }
  }
}

TEST_F(BmpReader, RefusesWhatItDoesNotDecode) {
  const Bytes good = build_bmp({24, 1, 1}, {30, 20, 10, 0});
  struct Refusal {
    const char* name;
    Bytes bytes;
  };
  std::vector<Refusal> refusals;
  auto with = [&](const char* name, std::size_t at, int size, std::uint32_t value) {
    Bytes bytes = good;
    if (size == 2) put_u16(&bytes, at, value);
    if (size == 4) put_u32(&bytes, at, value);
    refusals.push_back({name, bytes});
  };
  refusals.push_back({"empty file", {}});
  refusals.push_back({"a JPEG file", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}});
  with("magic BA", 0, 2, 'B' | 'A' << 8);
  with("magic MB", 0, 2, 'M' | 'B' << 8);
  with("16 bits", 28, 2, 16);
  with("32 bits", 28, 2, 32);
  with("0 bits", 28, 2, 0);
  with("2 bits", 28, 2, 2);
  with("width 0", 18, 4, 0);
  with("width -1", 18, 4, 0xFFFFFFFF);
  with("height 0", 22, 4, 0);
  with("height -1 (top-down)", 22, 4, 0xFFFFFFFF);
  with("width INT_MIN", 18, 4, 0x80000000);
  with("width INT_MAX", 18, 4, 0x7FFFFFFF);
  with("30000 x 30000 overflows an int", 18, 4, 30000);
  put_u32(&refusals.back().bytes, 22, 30000);
  with("1 x 536870912: one row past the int limit", 22, 4, 536870912);
  with("1 x INT_MAX", 22, 4, 0x7FFFFFFF);
  for (std::size_t size : {1, 2, 6, 14, 29, 30, 53}) {
    refusals.push_back({"cut inside the header", Bytes(good.begin(), good.begin() + size)});
  }
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    SCOPED_TRACE(refusal.bytes.size());
    ::testing::internal::CaptureStderr();
    const Loaded loaded = load(refusal.bytes);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(loaded.result, 0);
    EXPECT_TRUE(loaded.pixels_untouched);
    EXPECT_EQ(loaded.width, -7);
    EXPECT_EQ(loaded.height, -7);
    EXPECT_EQ(loaded.components, -7);
  }
}

// The largest buffer that fits in an int: 536870911 rows of 4 bytes. The
// file supplies no pixel, so the buffer is only reserved, never filled.
TEST_F(BmpReader, AcceptsTheLargestSizeThatFitsAnInt) {
  Bytes file = build_bmp({24, 1, 536870911}, {});
  const std::string path = write_file(file);
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int components = 0;
  ASSERT_EQ(load_bmp(path.c_str(), &pixels, &width, &height, &components), 1);
  EXPECT_EQ(height, 536870911);
  EXPECT_EQ(pixels[0], 0);
  std::free(pixels);
}

TEST_F(BmpReader, RefusesAMissingFileSilently) {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int components = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(load_bmp((dir_ + "/missing.bmp").c_str(), &pixels, &width, &height, &components),
            0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(pixels, nullptr);
}

// Start-up tries the BMP reader first and falls back to the JPEG reader on
// the same path.
TEST_F(BmpReader, LeavesAJpegFileToTheJpegReader) {
  const std::string path = dir_ + "/picture.jpeg";
  const Bytes rgb(2 * 8, 128);
  ASSERT_EQ(write_jpeg(path.c_str(), 90, rgb.data(), 2, 2), 1);
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int components = 0;
  EXPECT_EQ(load_bmp(path.c_str(), &pixels, &width, &height, &components), 0);
  ASSERT_EQ(load_jpeg(path.c_str(), &pixels, &width, &height, &components), 1);
  EXPECT_EQ(width, 2);
  std::free(pixels);
}

TEST_F(BmpReader, ClosesTheFileOnEveryPath) {
  auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  const Bytes good = build_bmp({8, 1, 1}, {1, 0, 0, 0});
  const std::vector<Bytes> files = {good, Bytes(good.begin(), good.begin() + 20),
                                    Bytes(good.begin(), good.begin() + 100),
                                    build_bmp({32, 1, 1}, {})};
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(i);
    const auto before = open_descriptors();
    load(files[i]);
    EXPECT_EQ(open_descriptors(), before);
  }
}

TEST_F(BmpReader, ReadsBackWhatTheWriterWrote) {
  for (int width : {1, 2, 3, 4, 5, 7}) {
    for (int height : {1, 3}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
      const int stride = rgb_row_stride(width);
      Bytes image(static_cast<std::size_t>(stride) * height, 0);
      for (int y = 0; y < height; ++y)
        for (int i = 0; i < 3 * width; ++i)
          image[static_cast<std::size_t>(y * stride + i)] =
              static_cast<std::uint8_t>(y * 50 + i * 11 + 1);
      const std::string path = dir_ + "/round.bmp";
      ASSERT_EQ(write_bmp(path.c_str(), image.data(), width, height), 1);
      std::uint8_t* pixels = nullptr;
      int read_width = 0;
      int read_height = 0;
      int components = 0;
      ASSERT_EQ(load_bmp(path.c_str(), &pixels, &read_width, &read_height, &components), 1);
      EXPECT_EQ(read_width, width);
      EXPECT_EQ(read_height, height);
      EXPECT_EQ(components, 3);
      EXPECT_EQ(Bytes(pixels, pixels + image.size()), image);
      std::free(pixels);
    }
  }
}

// The one message of the reader's own. Run in a child whose address space is
// too small for the picture; address sanitizer builds reserve far more than
// any such limit, so they skip it.
TEST_F(BmpReader, ReportsAFailedAllocation) {
#ifdef EMBOSSA_ASAN
  GTEST_SKIP() << "address space limits do not apply under address sanitizer";
#endif
  const std::string path = write_file(build_bmp({24, 1, 536870911}, {}));
  EXPECT_EXIT(std::_Exit(load_under_address_limit(path)),
      ::testing::ExitedWithCode(0), "^Error allocating memory\n: Cannot allocate memory\n$");
}
