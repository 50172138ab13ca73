// The BMP reader against small files built byte by byte: every bit depth and
// row padding, colour tables and colour masks, top-down rows, OS/2 headers,
// both run-length forms, truncated and hostile files with the reasons given,
// and pictures written by the BMP writer; every file also read from memory.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "base/rgb_image.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"

#include "support/sanitizers.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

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
  std::int32_t height;  // negative: a top-down file
  std::uint32_t compression = 0;
  std::uint32_t info_size = 40;  // 12: an OS/2 1.x core header
  std::uint32_t colors_used = 0;
  std::uint32_t gap = 0;  // junk bytes between the colour table and the pixels
  int entries = -1;       // colour entries in the file; -1: the full table
  std::vector<std::uint32_t> masks = {};  // colour masks from byte 54 on
};

int table_entries(int bits) { return bits <= 8 ? 1 << bits : 0; }

// The OS/2 1.x core header: 16-bit sizes, and 3-byte colour entries.
bool is_core(const FileLayout& layout) { return layout.info_size == 12; }

void put_header_fields(const FileLayout& layout, std::uint32_t pixel_bytes, Bytes* file) {
  if (is_core(layout)) {
    put_u16(file, 18, static_cast<std::uint32_t>(layout.width));
    put_u16(file, 20, static_cast<std::uint32_t>(layout.height));
    put_u16(file, 22, 1);
    put_u16(file, 24, static_cast<std::uint32_t>(layout.bits));
    return;
  }
  struct Field {
    std::size_t at;
    int size;
    std::uint32_t value;
  };
  const Field fields[] = {
      {18, 4, static_cast<std::uint32_t>(layout.width)},
      {22, 4, static_cast<std::uint32_t>(layout.height)},
      {26, 2, 1},
      {28, 2, static_cast<std::uint32_t>(layout.bits)},
      {30, 4, layout.compression},
      {34, 4, pixel_bytes},
      {38, 4, 2834},
      {42, 4, 2834},
      {46, 4, layout.colors_used},
      {50, 4, 0},
  };
  // A header shorter than 40 bytes (OS/2 2.x) holds only the fields inside it.
  for (const Field& field : fields) {
    if (layout.info_size < 40 && field.at + field.size > 14 + layout.info_size) continue;
    if (field.size == 2) put_u16(file, field.at, field.value);
    if (field.size == 4) put_u32(file, field.at, field.value);
  }
}

// Header, the rest of a longer information header (junk), the masks, the
// colour table, the gap (junk) and the pixel data.
Bytes build_bmp(const FileLayout& layout, const Bytes& pixel_data) {
  const std::uint32_t entry_bytes = is_core(layout) ? 3 : 4;
  const int entries = layout.entries < 0 ? table_entries(layout.bits) : layout.entries;
  const std::uint32_t masks_end = 54 + 4 * static_cast<std::uint32_t>(layout.masks.size());
  const std::uint32_t table_at =
      layout.masks.empty() ? 14 + layout.info_size : std::max(14 + layout.info_size, masks_end);
  const std::uint32_t data_at = table_at + entry_bytes * entries + layout.gap;
  Bytes file(data_at, 0xA5);
  file[0] = 'B';
  file[1] = 'M';
  put_u32(&file, 2, data_at + static_cast<std::uint32_t>(pixel_data.size()));
  put_u32(&file, 6, 0);
  put_u32(&file, 10, data_at);
  put_u32(&file, 14, layout.info_size);
  put_header_fields(layout, static_cast<std::uint32_t>(pixel_data.size()), &file);
  for (std::size_t i = 0; i < layout.masks.size(); ++i) put_u32(&file, 54 + 4 * i, layout.masks[i]);
  for (int i = 0; i < entries; ++i) {
    const auto rgb = entry_rgb(i);
    const std::size_t at = table_at + entry_bytes * static_cast<std::size_t>(i);
    file[at] = rgb[2];
    file[at + 1] = rgb[1];
    file[at + 2] = rgb[0];
    if (entry_bytes == 4) file[at + 3] = 0x77;
  }
  file.insert(file.end(), pixel_data.begin(), pixel_data.end());
  return file;
}

// The first size bytes of a file.
Bytes cut_to(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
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

// A file that is refused, and the reason given ("" for a file refused
// without a word).
struct Refusal {
  const char* name;
  Bytes bytes;
  std::string reason;
};

struct Loaded : Decoded {
  bool untouched = false;  // a refusal left the 1 x 1 picture read into as it was
  Bytes image;             // the whole buffer, padding included
};

// Reads into a 1 x 1 picture, so that a refusal can be seen to leave it
// alone; read is a reader with the file or the bytes bound.
template <typename Read>
Loaded read_into_sentinel(Read read, const std::string& file) {
  Loaded loaded;
  if (!allocate_picture(1, 1, 3, &loaded.picture, nullptr)) return loaded;
  loaded.picture.row(0)[0] = 0x5A;
  const std::uint8_t* sentinel = loaded.picture.pixels.get();
  decode_with(read, file, &loaded);
  const Picture& picture = loaded.picture;
  loaded.untouched = !loaded.ok && picture.pixels.get() == sentinel && picture.width == 1 &&
                     picture.height == 1 && picture.components == 3 && picture.row(0)[0] == 0x5A;
  if (loaded.ok && !picture.empty())
    loaded.image.assign(picture.pixels.get(), picture.pixels.get() + picture.size_bytes());
  return loaded;
}

class BmpReader : public ScratchFolder {
 protected:
  // Writes the bytes as picture.bmp in the scratch folder; gives its path.
  std::string picture_file(const Bytes& bytes) {
    const std::string file = path("picture.bmp");
    EXPECT_TRUE(write_file(file, bytes));
    return file;
  }

  // Reads a file of these bytes, and the same bytes from memory, which must
  // give the same picture or the same refusal.
  Loaded load(const Bytes& bytes) {
    const std::string path = picture_file(bytes);
    Loaded loaded = read_into_sentinel(
        [&](Picture* picture, Failure* why) {
          return read_bmp(path.c_str(), kMaxMegapixelsRange.start, picture, why);
        },
        path);
    const Loaded from_memory = read_into_sentinel(
        [&](Picture* picture, Failure* why) {
          return read_bmp_memory(bytes.data(), bytes.size(), kMaxMegapixelsRange.start, picture,
                                 why);
        },
        path);
    EXPECT_EQ(from_memory.ok, loaded.ok) << "read from memory";
    EXPECT_EQ(from_memory.picture.width, loaded.picture.width) << "read from memory";
    EXPECT_EQ(from_memory.picture.height, loaded.picture.height) << "read from memory";
    EXPECT_EQ(from_memory.picture.components, loaded.picture.components) << "read from memory";
    EXPECT_EQ(from_memory.image, loaded.image) << "read from memory";
    EXPECT_EQ(from_memory.untouched, loaded.untouched) << "read from memory";
    EXPECT_EQ(from_memory.said, loaded.said) << "read from memory";
    return loaded;
  }

  // Runs each case through the reader and compares the whole buffer, padding
  // included. A picture that loads gives no reason.
  void run(const std::vector<DecodeCase>& cases) {
    for (const DecodeCase& c : cases) {
      SCOPED_TRACE(c.name);
      const Loaded loaded = load(build_bmp(c.layout, c.pixel_data));
      ASSERT_TRUE(loaded.ok) << loaded.said;
      EXPECT_EQ(loaded.picture.width, c.layout.width);
      EXPECT_EQ(loaded.picture.height, std::abs(c.layout.height));
      EXPECT_EQ(loaded.picture.components, 3);
      EXPECT_EQ(loaded.image, c.expected);
      EXPECT_EQ(loaded.said, "");
    }
  }

  // Loads each file, expecting a refusal that leaves the picture alone and
  // prints "embossa: PATH: " and the reason, or nothing when the reason is
  // empty.
  void expect_refused(const std::vector<Refusal>& refusals) {
    for (const Refusal& refusal : refusals) {
      SCOPED_TRACE(refusal.name);
      SCOPED_TRACE(refusal.bytes.size());
      const Loaded loaded = load(refusal.bytes);
      const std::string said = refusal.reason.empty()
                                   ? ""
                                   : "embossa: " + dir_ + "/picture.bmp: " + refusal.reason + "\n";
      EXPECT_EQ(loaded.said, said);
      EXPECT_FALSE(loaded.ok);
      EXPECT_TRUE(loaded.untouched);
    }
  }
};

// Loads path, the budget at its top, in a process limited to 1 GB of
// address space, printing the failure on stderr as a program would.
// Returns 0 when the load failed and left the picture empty.
int load_under_address_limit(const std::string& path) {
  const rlimit limit{1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &limit);
  Picture picture;
  Failure why;
  const bool ok = read_bmp(path.c_str(), kMaxMegapixelsRange.high, &picture, &why);
  print_failure(stderr, "embossa", path.c_str(), why);
  return !ok && picture.empty() ? 0 : 1;
}

}  // namespace

TEST_F(BmpReader, DecodesEachBitDepthWithRowPadding) {
  run({
      {"1 bit, 10 wide: 4-byte rows, most significant bit first",
       {1, 10, 2},
       {0xB2, 0x7F, 0xEE, 0xEE, 0x01, 0x80, 0x00, 0x00},
       image_of_entries(10, 2, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1,  //
                                0, 0, 0, 0, 0, 0, 0, 1, 1, 0})},
      {"2 bits, 5 wide: 4-byte rows, the highest two bits first",
       {2, 5, 2},
       {0x1B, 0xC0, 0xEE, 0xEE, 0xE4, 0x7F, 0xEE, 0xEE},
       image_of_entries(5, 2, {0, 1, 2, 3, 3, 3, 2, 1, 0, 1})},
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
      {"OS/2 2.x 16-byte header: the table right after it is no compression code",
       {1, 3, 1, 0, 16},
       {0xA0, 0, 0, 0},
       image_of_entries(3, 1, {1, 0, 1})},
      {"OS/2 2.x 16-byte header, 24 bits, a file shorter than 54 bytes",
       {24, 1, 1, 0, 16},
       {30, 20, 10, 0},
       image_of_rgb(1, 1, {10, 20, 30})},
      {"OS/2 2.x 20-byte header with a run-length code",
       {8, 3, 1, 1, 20},
       {0x02, 0x07, 0x00, 0x01},
       image_of_entries(3, 1, {7, 7, -1})},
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
      {"top-down file ends inside the second row: the top row stays",
       {24, 1, -3},
       Bytes(rows24.begin(), rows24.begin() + 6),
       image_of_rgb(1, 3, {0, 0, 0, 0, 0, 0, 3, 2, 1})},
      {"32-bit file ends inside the second row",
       {32, 1, 2},
       {10, 20, 30, 40, 50, 60},
       image_of_rgb(1, 2, {30, 20, 10, 0, 0, 0})},
  });
}

// A colour table that the file ends inside, before the entries its pixels may
// use, is refused: decoding it would show a black picture.
TEST_F(BmpReader, RefusesAColourTableTheFileCutsShort) {
  auto with_info_size = [](Bytes bytes, std::uint32_t info_size) {
    put_u32(&bytes, 14, info_size);
    return bytes;
  };
  const std::vector<Refusal> refusals = {
      {"8 bits cut one byte short of 256 entries",
       cut_to(build_bmp({8, 2, 1}, {0x31, 0, 0, 0}), 54 + 1024 - 1),
       "BMP colour table cut short (255 of 256 entries)"},
      {"4 bits cut one byte short of 16 entries",
       cut_to(build_bmp({4, 2, 1}, {0x31, 0, 0, 0}), 54 + 64 - 1),
       "BMP colour table cut short (15 of 16 entries)"},
      {"1 bit cut one byte short of 2 entries",
       cut_to(build_bmp({1, 2, 1}, {0x31, 0, 0, 0}), 54 + 8 - 1),
       "BMP colour table cut short (1 of 2 entries)"},
      {"8 bits, table placed past the end of the file",
       with_info_size(build_bmp({8, 2, 1}, {0x31, 0, 0, 0}), 40 + 2000),
       "BMP colour table cut short (0 of 256 entries)"},
      {"1 bit, info_size 0xFFFFFFFF",
       with_info_size(build_bmp({1, 2, 1}, {0x31, 0, 0, 0}), 0xFFFFFFFF),
       "BMP colour table cut short (0 of 2 entries)"},
      {"8 bits, colors_used 16: the file ends after 3 of them",
       cut_to(build_bmp({8, 2, 1, 0, 40, 16, 0, 16}, {1, 2, 0, 0}), 54 + 12),
       "BMP colour table cut short (3 of 16 entries)"},
      {"OS/2 8 bits: the file ends inside the third 3-byte entry",
       cut_to(build_bmp({8, 2, 1, 0, 12}, {1, 2, 0, 0}), 26 + 8),
       "BMP colour table cut short (2 of 256 entries)"},
  };
  expect_refused(refusals);
}

// A table shorter than the full 2, 4, 16 or 256 entries, as colors_used or
// the start of the pixel data declares it, gives the right picture; entries
// past what the file holds are black.
TEST_F(BmpReader, ReadsTheEntriesAShortColourTableHolds) {
  run({
      {"8 bits, colors_used 16: a 16-entry table in a small file",
       {8, 3, 1, 0, 40, 16, 0, 16},
       {15, 0, 7, 0},
       image_of_entries(3, 1, {15, 0, 7})},
      {"4 bits, colors_used 2",
       {4, 3, 1, 0, 40, 2, 0, 2},
       {0x10, 0x10, 0, 0},
       image_of_entries(3, 1, {1, 0, 1})},
      {"8 bits, colors_used 0: four entries before the pixel data",
       {8, 2, 1, 0, 40, 0, 0, 4},
       {3, 1, 0, 0},
       image_of_entries(2, 1, {3, 1})},
      {"8 bits: an index past every entry the file holds is black",
       {8, 2, 1, 0, 40, 2, 0, 2},
       {1, 200, 0, 0},
       image_of_entries(2, 1, {1, -1})},
  });
}

TEST_F(BmpReader, DecodesNothingFromADataOffsetPastTheEnd) {
  struct Format {
    int bits;
    std::uint32_t compression;
  };
  const Format formats[] = {{8, 0}, {8, 1}, {4, 2}, {24, 0}, {32, 0}};
  for (std::uint32_t offset : {2000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    for (const Format& format : formats) {
      SCOPED_TRACE(std::to_string(offset) + ", " + std::to_string(format.bits) + " bits, " +
                   std::to_string(format.compression));
      Bytes file = build_bmp({format.bits, 1, 1, format.compression}, {0x01, 0x02, 0x03, 0x00});
      put_u32(&file, 10, offset);
      const Loaded loaded = load(file);
      EXPECT_TRUE(loaded.ok) << loaded.said;
      EXPECT_EQ(loaded.image, Bytes(4, 0));
    }
  }
}

// Plain 16-bit pixels are 5-5-5 and plain 32-bit ones 8-8-8; bitfield files
// bring their own masks. A channel of n bits is scaled to 0..255 by
// (v * 255 + max / 2) / max with max = 2^n - 1; of a wider mask only the top
// 8 bits count. Alpha is ignored.
TEST_F(BmpReader, DecodesSixteenAndThirtyTwoBitPixelsThroughTheirMasks) {
  run({
      {"16 bits without masks: 5-5-5, the top bit unused, rows padded to 4 bytes",
       {16, 3, 2},
       {0x00, 0x7C, 0xE0, 0x83, 0x10, 0x00, 0xEE, 0xEE,  //
        0x1F, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xEE, 0xEE},
       image_of_rgb(3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 132,  //
                           0, 0, 255, 0, 0, 8, 255, 255, 255})},
      {"16 bits, 5-6-5 masks",
       {16, 2, 1, 3, 40, 0, 0, -1, {0xF800, 0x07E0, 0x001F}},
       {0x21, 0x08, 0xFF, 0xFF},
       image_of_rgb(2, 1, {8, 4, 8, 255, 255, 255})},
      {"16 bits, 4-4-4 masks and an alpha mask",
       {16, 2, 1, 6, 40, 0, 0, -1, {0x0F00, 0x00F0, 0x000F, 0xF000}},
       {0x23, 0xF1, 0x0F, 0x0F},
       image_of_rgb(2, 1, {17, 34, 51, 255, 0, 255})},
      {"16 bits, one-bit masks",
       {16, 2, 1, 3, 40, 0, 0, -1, {0x4, 0x2, 0x1}},
       {0x05, 0x00, 0x02, 0x00},
       image_of_rgb(2, 1, {255, 0, 255, 0, 255, 0})},
      {"32 bits without masks: blue, green, red and an unused byte",
       {32, 2, 1},
       {10, 20, 30, 0xFF, 40, 50, 60, 0x00},
       image_of_rgb(2, 1, {30, 20, 10, 60, 50, 40})},
      {"32 bits, masks in the other order",
       {32, 1, 1, 3, 40, 0, 0, -1, {0x0000FF, 0x00FF00, 0xFF0000}},
       {10, 20, 30, 99},
       image_of_rgb(1, 1, {10, 20, 30})},
      {"32 bits, 10-bit masks keep their top 8 bits",
       {32, 1, 1, 3, 40, 0, 0, -1, {0x3FF00000, 0x000FFC00, 0x000003FF}},
       {0x03, 0x00, 0xF8, 0x3F},
       image_of_rgb(1, 1, {255, 128, 0})},
      {"32 bits, a V4 header with its masks inside",
       {32, 1, 1, 3, 108, 0, 0, -1, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}},
       {1, 2, 3, 4},
       image_of_rgb(1, 1, {3, 2, 1})},
      {"32 bits, a V5 header without bitfields: its masks are not used",
       {32, 1, 1, 0, 124, 0, 0, -1, {0x0000FF, 0x00FF00, 0xFF0000}},
       {1, 2, 3, 4},
       image_of_rgb(1, 1, {3, 2, 1})},
      {"16 bits, a V5 header with its masks, then a gap before the pixels",
       {16, 1, 1, 3, 124, 0, 6, -1, {0x001F, 0x03E0, 0x7C00, 0}},
       {0x1F, 0x00, 0, 0},
       image_of_rgb(1, 1, {255, 0, 0})},
  });
}

// A negative height: the first row in the file is the top row.
TEST_F(BmpReader, DecodesTopDownPictures) {
  run({
      {"24 bits, 1 x 3",
       {24, 1, -3},
       {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0},
       image_of_rgb(1, 3, {9, 8, 7, 6, 5, 4, 3, 2, 1})},
      {"8 bits, 2 x 2",
       {8, 2, -2},
       {1, 2, 0, 0, 3, 4, 0, 0},
       image_of_entries(2, 2, {3, 4, 1, 2})},
      {"1 bit, 3 x 2",
       {1, 3, -2},
       {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
       image_of_entries(3, 2, {0, 1, 0, 1, 0, 1})},
      {"16 bits, 1 x 2",
       {16, 1, -2},
       {0x00, 0x7C, 0, 0, 0x1F, 0x00, 0, 0},
       image_of_rgb(1, 2, {0, 0, 255, 255, 0, 0})},
  });
}

// OS/2 1.x files: a 12-byte header with 16-bit sizes, and colour entries of
// blue, green and red without a fourth byte.
TEST_F(BmpReader, ReadsOs2CoreHeaders) {
  run({
      {"1 bit, 10 wide",
       {1, 10, 2, 0, 12},
       {0xB2, 0x7F, 0xEE, 0xEE, 0x01, 0x80, 0x00, 0x00},
       image_of_entries(10, 2, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1,  //
                                0, 0, 0, 0, 0, 0, 0, 1, 1, 0})},
      {"2 bits, 5 wide",
       {2, 5, 1, 0, 12},
       {0x1B, 0xC0, 0xEE, 0xEE},
       image_of_entries(5, 1, {0, 1, 2, 3, 3})},
      {"4 bits, 3 wide",
       {4, 3, 1, 0, 12},
       {0x12, 0x3F, 0, 0},
       image_of_entries(3, 1, {1, 2, 3})},
      {"8 bits, 256 entries of 3 bytes",
       {8, 3, 2, 0, 12},
       {0, 128, 255, 0, 7, 8, 9, 0},
       image_of_entries(3, 2, {0, 128, 255, 7, 8, 9})},
      {"8 bits, 3 entries before the pixel data",
       {8, 3, 1, 0, 12, 0, 0, 3},
       {2, 0, 1, 0},
       image_of_entries(3, 1, {2, 0, 1})},
      {"24 bits",
       {24, 1, 2, 0, 12},
       {30, 20, 10, 0, 3, 2, 1, 0},
       image_of_rgb(1, 2, {10, 20, 30, 1, 2, 3})},
  });
}

// Whatever does not start with "BM" is left to the JPEG reader, without a
// word.
TEST_F(BmpReader, LeavesFilesThatAreNotBmpSilently) {
  const Bytes good = build_bmp({24, 1, 1}, {30, 20, 10, 0});
  auto with_magic = [&](char first, char second) {
    Bytes bytes = good;
    bytes[0] = static_cast<std::uint8_t>(first);
    bytes[1] = static_cast<std::uint8_t>(second);
    return bytes;
  };
  const std::vector<Refusal> refusals = {
      {"empty file", {}, ""},
      {"a JPEG file", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, ""},
      {"magic BA", with_magic('B', 'A'), ""},
      {"magic MB", with_magic('M', 'B'), ""},
      {"only the B", {'B'}, ""},
  };
  expect_refused(refusals);
}

TEST_F(BmpReader, RefusesBmpFilesItCannotShowAndSaysWhy) {
  const Bytes good = build_bmp({24, 1, 1}, {30, 20, 10, 0});
  std::vector<Refusal> refusals;
  auto with = [&](const char* name, std::size_t at, int size, std::uint32_t value,
                  const char* reason) {
    Bytes bytes = good;
    if (size == 2) put_u16(&bytes, at, value);
    if (size == 4) put_u32(&bytes, at, value);
    refusals.push_back({name, bytes, reason});
  };
  with("0 bits", 28, 2, 0, "BMP with 0 bits per pixel not supported");
  with("7 bits", 28, 2, 7, "BMP with 7 bits per pixel not supported");
  with("64 bits", 28, 2, 64, "BMP with 64 bits per pixel not supported");
  with("width 0", 18, 4, 0, "BMP picture size 0 x 1 is not valid");
  with("width -1", 18, 4, 0xFFFFFFFF, "BMP picture size -1 x 1 is not valid");
  with("width INT_MIN", 18, 4, 0x80000000, "BMP picture size -2147483648 x 1 is not valid");
  with("height 0", 22, 4, 0, "BMP picture size 1 x 0 is not valid");
  with("width 32768", 18, 4, 32768,
       "picture too large (32768 x 1 pixels; at most 32767 a side)");
  with("height 32768", 22, 4, 32768,
       "picture too large (1 x 32768 pixels; at most 32767 a side)");
  with("height -32768, top-down", 22, 4, static_cast<std::uint32_t>(-32768),
       "picture too large (1 x 32768 pixels; at most 32767 a side)");
  with("width INT_MAX", 18, 4, 0x7FFFFFFF,
       "picture too large (2147483647 x 1 pixels; at most 32767 a side)");
  with("height INT_MIN", 22, 4, 0x80000000,
       "picture too large (1 x 2147483648 pixels; at most 32767 a side)");
  with("1 x INT_MAX", 22, 4, 0x7FFFFFFF,
       "picture too large (1 x 2147483647 pixels; at most 32767 a side)");
  const std::vector<Refusal> built = {
      {"40000 x 10", build_bmp({24, 40000, 10}, {}),
       "picture too large (40000 x 10 pixels; at most 32767 a side)"},
      {"3158064 x 48 in a small file", build_bmp({24, 3158064, 48}, {1, 2, 3}),
       "picture too large (3158064 x 48 pixels; at most 32767 a side)"},
      {"OS/2, 40000 x 1", build_bmp({24, 40000, 1, 0, 12}, {}),
       "picture too large (40000 x 1 pixels; at most 32767 a side)"},
      {"OS/2, width 0", build_bmp({8, 0, 1, 0, 12}, {}), "BMP picture size 0 x 1 is not valid"},
      {"30000 x 30000", build_bmp({24, 30000, 30000}, {}),
       "picture too large (30000 x 30000 pixels; 2 GiB or more in memory)"},
      {"32767 x 21846: one row past the int limit", build_bmp({24, 32767, 21846}, {}),
       "picture too large (32767 x 21846 pixels; 2 GiB or more in memory)"},
      {"1 bit, compression 1", build_bmp({1, 3, 1, 1}, {0xA0, 0, 0, 0}),
       "BMP compression 1 does not fit 1 bit per pixel"},
      {"1 bit, OS/2 Huffman", build_bmp({1, 3, 1, 3}, {0xA0, 0, 0, 0}),
       "BMP compression 3 does not fit 1 bit per pixel"},
      {"2 bits, compression 1", build_bmp({2, 3, 1, 1}, {0, 0, 0, 0}),
       "BMP compression 1 does not fit 2 bits per pixel"},
      {"4 bits, 8-bit run length", build_bmp({4, 2, 1, 1}, {2, 3}),
       "BMP compression 1 does not fit 4 bits per pixel"},
      {"8 bits, 4-bit run length", build_bmp({8, 2, 1, 2}, {2, 3}),
       "BMP compression 2 does not fit 8 bits per pixel"},
      {"8 bits, compression 7", build_bmp({8, 2, 1, 7}, {2, 3}),
       "BMP compression 7 does not fit 8 bits per pixel"},
      {"16 bits, compression 1", build_bmp({16, 1, 1, 1}, {0, 0, 0, 0}),
       "BMP compression 1 does not fit 16 bits per pixel"},
      {"24 bits, bitfields", build_bmp({24, 1, 1, 3}, {30, 20, 10, 0}),
       "BMP compression 3 does not fit 24 bits per pixel"},
      {"24 bits, OS/2 run length", build_bmp({24, 1, 1, 4}, {30, 20, 10, 0}),
       "BMP compression 4 does not fit 24 bits per pixel"},
      {"32 bits, JPEG data", build_bmp({32, 1, 1, 4}, {0, 0, 0, 0}),
       "BMP compression 4 does not fit 32 bits per pixel"},
      {"32 bits, PNG data", build_bmp({32, 1, 1, 5}, {0, 0, 0, 0}),
       "BMP compression 5 does not fit 32 bits per pixel"},
      {"8-bit run length, top-down", build_bmp({8, 2, -2, 1}, {2, 3, 0, 1}),
       "BMP run-length picture cannot be top-down"},
      {"OS/2 header cut short", cut_to(build_bmp({8, 1, 1, 0, 12}, {}), 25),
       "BMP file ends inside its header"},
  };
  refusals.insert(refusals.end(), built.begin(), built.end());
  for (std::size_t size : {2, 6, 14, 18, 29, 30, 53})
    refusals.push_back({"cut inside the header", cut_to(good, size),
                        "BMP file ends inside its header"});
  expect_refused(refusals);
}

TEST_F(BmpReader, RefusesColourMasksWithoutASensibleReading) {
  auto masked = [](int bits, std::vector<std::uint32_t> masks) {
    return build_bmp({bits, 1, 1, 3, 40, 0, 0, -1, masks}, {0, 0, 0, 0});
  };
  const std::vector<Refusal> refusals = {
      {"empty red mask", masked(16, {0, 0x03E0, 0x001F}), "BMP red mask is empty"},
      {"empty blue mask", masked(32, {0xFF0000, 0xFF00, 0}), "BMP blue mask is empty"},
      {"green mask in two runs", masked(16, {0xF800, 0x0505, 0x00F0}),
       "BMP green mask 0x00000505 is not one run of bits"},
      {"blue mask past 16 bits", masked(16, {0x7C00, 0x03E0, 0x10000}),
       "BMP blue mask 0x00010000 does not fit 16 bits per pixel"},
      {"red and green share bits", masked(16, {0xFF00, 0x0FF0, 0x000F}),
       "BMP red and green masks overlap"},
      {"green and blue share bits", masked(32, {0xFF, 0xFF00, 0x8000}),
       "BMP green and blue masks overlap"},
      {"blue and red share bits", masked(32, {0xFF0000, 0xFF00, 0xFFF00000}),
       "BMP blue and red masks overlap"},
      {"no masks at all", build_bmp({16, 1, 1, 3}, {}), "BMP file ends inside its colour masks"},
      {"file ends inside the masks", cut_to(masked(16, {0xF800, 0x07E0, 0x001F}), 60),
       "BMP file ends inside its colour masks"},
  };
  expect_refused(refusals);
}

// The largest pictures a window can show; 32767 x 21845 is also the largest
// of that width whose buffer fits in an int (2147450880 bytes), and passes
// the picture budget at its top. The file supplies no pixel, so the buffer
// is only reserved, never filled.
TEST_F(BmpReader, AcceptsTheLargestPictures) {
  struct Size {
    std::int32_t width;
    std::int32_t height;
  };
  const Size sizes[] = {
      {kMaxPictureSide, 1}, {1, kMaxPictureSide}, {1, -kMaxPictureSide}, {kMaxPictureSide, 21845}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::string path = picture_file(build_bmp({24, size.width, size.height}, {}));
    Picture picture;
    Failure why;
    ASSERT_TRUE(read_bmp(path.c_str(), kMaxMegapixelsRange.high, &picture, &why))
        << printed(why, path);
    EXPECT_EQ(why.count, 0);
    EXPECT_EQ(picture.width, size.width);
    EXPECT_EQ(picture.height, std::abs(size.height));
    EXPECT_EQ(picture.components, 3);
    EXPECT_EQ(picture.pixels[0], 0);
  }
}

TEST_F(BmpReader, RefusesAMissingFileSilently) {
  Picture picture;
  Failure why;
  EXPECT_FALSE(
      read_bmp((dir_ + "/missing.bmp").c_str(), kMaxMegapixelsRange.start, &picture, &why));
  EXPECT_EQ(why.count, 0);
  EXPECT_TRUE(picture.empty());
}

// Start-up tries the BMP reader first and falls back to the JPEG reader on
// the same path.
TEST_F(BmpReader, LeavesAJpegFileToTheJpegReader) {
  const std::string path = dir_ + "/picture.jpeg";
  Picture rgb;
  ASSERT_TRUE(allocate_picture(2, 2, 3, &rgb, nullptr));
  std::fill(rgb.pixels.get(), rgb.pixels.get() + rgb.size_bytes(), 128);
  Failure why;
  ASSERT_TRUE(write_jpeg(path.c_str(), rgb, 90, &why)) << printed(why, path);
  Picture picture;
  EXPECT_FALSE(read_bmp(path.c_str(), kMaxMegapixelsRange.start, &picture, &why));
  EXPECT_EQ(why.count, 0);
  ASSERT_TRUE(read_jpeg(path.c_str(), JpegDecoding{}, &picture, &why)) << printed(why, path);
  EXPECT_EQ(picture.width, 2);
}

TEST_F(BmpReader, ClosesTheFileOnEveryPath) {
  auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator{});
  };
  const Bytes good = build_bmp({8, 1, 1}, {1, 0, 0, 0});
  const std::vector<Bytes> files = {good,
                                    Bytes(good.begin(), good.begin() + 20),
                                    Bytes(good.begin(), good.begin() + 100),
                                    build_bmp({32, 1, 1}, {}),
                                    build_bmp({7, 1, 1}, {}),
                                    build_bmp({16, 1, 1, 3, 40, 0, 0, -1, {0, 0, 0}}, {})};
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
      Picture image;
      ASSERT_TRUE(allocate_picture(width, height, 3, &image, nullptr));
      for (int y = 0; y < height; ++y)
        for (int i = 0; i < 3 * width; ++i)
          image.row(y)[i] = static_cast<std::uint8_t>(y * 50 + i * 11 + 1);
      const std::string path = dir_ + "/round.bmp";
      Failure why;
      ASSERT_TRUE(write_bmp(path.c_str(), image, &why)) << printed(why, path);
      Picture picture;
      ASSERT_TRUE(read_bmp(path.c_str(), kMaxMegapixelsRange.start, &picture, &why))
          << printed(why, path);
      EXPECT_EQ(picture.width, width);
      EXPECT_EQ(picture.height, height);
      EXPECT_EQ(picture.components, 3);
      EXPECT_EQ(Bytes(picture.pixels.get(), picture.pixels.get() + picture.size_bytes()),
                Bytes(image.pixels.get(), image.pixels.get() + image.size_bytes()));
    }
  }
}

// The one reason of the reader's own that is no refusal of the file, printed
// as it always was. Run in a child whose address space is too small for the
// picture; address sanitizer builds reserve far more than any such limit, so
// they skip it.
TEST_F(BmpReader, ReportsAFailedAllocation) {
#ifdef EMBOSSA_ASAN
  GTEST_SKIP() << "address space limits do not apply under address sanitizer";
#endif
  const std::string path = picture_file(build_bmp({24, kMaxPictureSide, 21845}, {}));
  EXPECT_EXIT(std::_Exit(load_under_address_limit(path)),
      ::testing::ExitedWithCode(0), "^Error allocating memory\n: Cannot allocate memory\n$");
}
