// The picture budget: its refusal in words, each reader holding to it from
// a file and from memory at its very edge, and how the programs choose it
// from the option, the environment variable and the default.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "base/settings.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "startup/startup.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char kRaise[] = "--max-megapixels N or EMBOSSA_MAX_MEGAPIXELS=N raises it)";

// A small budget keeps the pictures at its edge small: 1000 x 1000 is
// exactly one megapixel, 9901 x 101 one pixel more.
constexpr int kTestBudget = 1;
constexpr int kEdgeSide = 1000;
constexpr int kPastWidth = 9901;
constexpr int kPastHeight = 101;

const char kPastReason[] =
    "picture too large (9901 x 101 pixels, 2 megapixels; the budget is 1 megapixel: ";

// A reader with its budget, from a file (bytes null) or from memory.
using BudgetReader = std::function<bool(const std::string& file, const Bytes* bytes, int budget,
                                        Picture* picture, Failure* why)>;

// A reader's file format: its writer and its reader.
struct Format {
  const char* name;
  bool (*write)(const char* path, const Picture& picture, Failure* why);
  BudgetReader read;
};

bool write_jpeg_90(const char* path, const Picture& picture, Failure* why) {
  return write_jpeg(path, picture, 90, why);
}

bool read_bmp_either(const std::string& file, const Bytes* bytes, int budget, Picture* picture,
                     Failure* why) {
  if (bytes) return read_bmp_memory(bytes->data(), bytes->size(), budget, picture, why);
  return read_bmp(file.c_str(), budget, picture, why);
}

bool read_png_either(const std::string& file, const Bytes* bytes, int budget, Picture* picture,
                     Failure* why) {
  if (bytes) return read_png_memory(bytes->data(), bytes->size(), budget, picture, why);
  return read_png(file.c_str(), budget, picture, why);
}

// JPEG pictures decoded at 1/shrink: the budget counts the stored picture.
BudgetReader jpeg_reader(int shrink) {
  return [shrink](const std::string& file, const Bytes* bytes, int budget, Picture* picture,
                  Failure* why) {
    JpegDecoding how;
    how.shrink = shrink;
    how.max_megapixels = budget;
    if (bytes) return read_jpeg_memory(bytes->data(), bytes->size(), how, picture, why);
    return read_jpeg(file.c_str(), how, picture, why);
  };
}

// A BMP file of a header alone, 54 bytes, declaring a 24-bit picture of
// width x height: the reader takes it, its missing rows black.
Bytes bmp_header_only(std::uint32_t width, std::uint32_t height) {
  Bytes bytes(54, 0);
  const auto put = [&](std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, 54, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, width, 4);
  put(22, height, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  return bytes;
}

using PictureBudget = ScratchFolder;

}  // namespace

// The refusal names the picture's size, its megapixels rounded up (so that
// they always exceed the budget), the budget, and how to raise it; a
// picture of exactly the budget passes.
TEST(PictureBudgetRule, RefusalNamesTheSizeAndHowToRaiseIt) {
  struct Case {
    long long width, height;
    int budget;
    std::string reason;  // empty: within the budget
  };
  const Case cases[] = {
      {16000, 16000, 256, ""},
      {16001, 16000, 256,
       "picture too large (16001 x 16000 pixels, 257 megapixels; the budget is 256 megapixels: "},
      {20000, 20000, 256,
       "picture too large (20000 x 20000 pixels, 400 megapixels; the budget is 256 megapixels: "},
      {20000, 20000, 400, ""},
      {1000, 1000, 1, ""},
      {1, 1000001, 1,
       "picture too large (1 x 1000001 pixels, 2 megapixels; the budget is 1 megapixel: "},
      {32767, 21845, 716, ""},
      {32000, 22375, 716, ""},
      {32001, 22375, 716,
       "picture too large (32001 x 22375 pixels, 717 megapixels; the budget is 716 megapixels: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " in " << c.budget);
    Failure why;
    EXPECT_EQ(picture_within_budget(c.width, c.height, c.budget, &why), c.reason.empty());
    EXPECT_EQ(printed(why, "huge.bmp", "embossa-render"),
              c.reason.empty() ? "" : "embossa-render: huge.bmp: " + c.reason + kRaise + "\n");
  }
}

// Every reader, from a file and from memory: a picture of exactly the
// budget is read whole, one pixel more is refused from the header with the
// picture left as it was. A JPEG picture decoded at 1/8 counts as stored.
TEST_F(PictureBudget, EachReaderHoldsToItAtTheEdge) {
  const Format formats[] = {
      {"BMP", write_bmp, read_bmp_either},
      {"PNG", write_png, read_png_either},
      {"JPEG", write_jpeg_90, jpeg_reader(1)},
      {"JPEG at 1/8", write_jpeg_90, jpeg_reader(8)},
  };
  struct Size {
    int width, height;
    bool within;
  };
  const Size sizes[] = {{kEdgeSide, kEdgeSide, true}, {kPastWidth, kPastHeight, false}};
  for (const Format& format : formats) {
    for (const Size& size : sizes) {
      Picture black;
      ASSERT_TRUE(allocate_picture(size.width, size.height, 3, &black, nullptr, true));
      const std::string file = path("edge");
      Failure written;
      ASSERT_TRUE(format.write(file.c_str(), black, &written)) << printed(written, file);
      const Bytes bytes = read_file(file);
      for (const Bytes* from : {static_cast<const Bytes*>(nullptr), &bytes}) {
        SCOPED_TRACE(::testing::Message() << format.name << " " << size.width << " x "
                                          << size.height << (from ? " from memory" : ""));
        Decoded d;
        decode_with(
            [&](Picture* picture, Failure* why) {
              return format.read(file, from, kTestBudget, picture, why);
            },
            file, &d);
        EXPECT_EQ(d.ok, size.within);
        if (size.within) {
          EXPECT_EQ(d.said, "");
          EXPECT_FALSE(d.picture.empty());
          continue;
        }
        EXPECT_EQ(d.said, "embossa: " + file + ": " + kPastReason + kRaise + "\n");
        EXPECT_TRUE(d.picture.empty());
      }
    }
  }
}

// A header alone may claim a picture of gigabytes: under the default budget
// it is refused before anything is taken for its pixels; raised, it loads
// as it always did, black where the file has no rows.
TEST_F(PictureBudget, HeaderOnlyBmpIsRefusedUnlessTheBudgetIsRaised) {
  const Bytes huge = bmp_header_only(20000, 20000);
  ASSERT_EQ(huge.size(), 54u);
  Picture picture;
  Failure why;
  EXPECT_FALSE(
      read_bmp_memory(huge.data(), huge.size(), kMaxMegapixelsRange.start, &picture, &why));
  EXPECT_EQ(printed(why, "huge.bmp"),
            std::string("embossa: huge.bmp: picture too large (20000 x 20000 pixels, 400 "
                        "megapixels; the budget is 256 megapixels: ") +
                kRaise + "\n");
  EXPECT_TRUE(picture.empty());

  const Bytes edge = bmp_header_only(kEdgeSide, kEdgeSide);
  Failure none;
  ASSERT_TRUE(read_bmp_memory(edge.data(), edge.size(), kTestBudget, &picture, &none));
  EXPECT_EQ(picture.width, kEdgeSide);
  EXPECT_EQ(picture.height, kEdgeSide);
  EXPECT_EQ(pixels_of(picture), Bytes(picture.size_bytes(), 0));
}

// The option when it is given, whatever the variable holds; else the
// variable, when it is set; else the default. A bad value of the variable
// is refused in its own words.
TEST(PictureBudgetChoice, OptionThenVariableThenDefault) {
  const std::string refused = "EMBOSSA_MAX_MEGAPIXELS takes a whole number of megapixels from 1 "
                              "to 716, not ";
  struct Case {
    int option;            // 0: not given
    const char* variable;  // null: not set
    int budget;            // chosen; 0: refused
    std::string reason;
  };
  const Case cases[] = {
      {0, nullptr, 256, ""},
      {0, "400", 400, ""},
      {0, " 1 ", 1, ""},
      {0, "716", 716, ""},
      {300, "400", 300, ""},
      {300, "lots", 300, ""},
      {0, "717", 0, refused + "'717'"},
      {0, "0", 0, refused + "'0'"},
      {0, "-5", 0, refused + "'-5'"},
      {0, "2.5", 0, refused + "'2.5'"},
      {0, "lots", 0, refused + "'lots'"},
      {0, "", 0, refused + "''"},
      {0, "99999999999999999999", 0, refused + "'99999999999999999999'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.option << ", " << (c.variable ? c.variable : "unset"));
    int budget = -1;
    Failure why;
    EXPECT_EQ(choose_budget(c.option, c.variable, &budget, &why), c.budget != 0);
    if (c.budget != 0) {
      EXPECT_EQ(budget, c.budget);
    }
    EXPECT_EQ(printed(why, nullptr), c.reason.empty() ? "" : "embossa: " + c.reason + "\n");
  }
}
