// JPEG reading and writing through the real libjpeg, on real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imageio/jpeg_io.h"
#include "support/test_files.h"

namespace {

class JpegIo : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = make_scratch_dir(); }
  void TearDown() override { remove_tree(dir_); }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

struct Decoded {
  int ok = 0;
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0, components = 0;
  ~Decoded() { std::free(pixels); }
};

void decode(const std::string& file, Decoded* out) {
  out->ok = load_jpeg(file.c_str(), &out->pixels, &out->width, &out->height, &out->components);
}

TEST_F(JpegIo, ReadsEachColourSpaceWithClearedPaddedRowsBottomFirst) {
  struct Case {
    int width, height, components, stride;
  };
  const Case cases[] = {{5, 3, 1, 8}, {3, 2, 3, 12}, {1, 4, 3, 4}, {2, 2, 4, 8}, {7, 1, 3, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " components " << c.components);
    // The top scanline is bright, every other one dark, so the row order shows.
    std::vector<std::uint8_t> top_first(static_cast<size_t>(c.width) * c.height * c.components, 20);
    for (int i = 0; i < c.width * c.components; ++i) top_first[i] = 230;
    const std::string file = path("picture.jpg");
    ASSERT_TRUE(write_test_jpeg(file, top_first, c.width, c.height, c.components, 100));
    Decoded d;
    decode(file, &d);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.components, c.components);
    const std::uint8_t* top_row = d.pixels + static_cast<size_t>(c.height - 1) * c.stride;
    EXPECT_NEAR(top_row[0], 230, 3);
    EXPECT_NEAR(top_row[c.width * c.components - 1], 230, 3);
    if (c.height > 1) {
      EXPECT_NEAR(d.pixels[0], 20, 3);
    }
    // The padding is cleared: writers copy whole rows into their files.
    for (int y = 0; y < c.height; ++y)
      for (int i = c.width * c.components; i < c.stride; ++i)
        EXPECT_EQ(d.pixels[static_cast<size_t>(y) * c.stride + i], 0) << "row " << y;
  }
}

TEST_F(JpegIo, RefusesWhatItCannotReadWithTheReason) {
  write_file(path("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {path("missing.jpg"), "can't open " + path("missing.jpg") + "\n"},
      {path("notes.txt"), "Not a JPEG file: starts with 0x68 0x65\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Decoded d;
    ::testing::internal::CaptureStderr();
    decode(c.file, &d);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(d.ok, 0);
    EXPECT_EQ(d.pixels, nullptr);
  }
}

// Patches the frame header of a real JPEG so that it claims a size whose
// buffer can't be held in an int.
TEST_F(JpegIo, RefusesAPictureTooLargeToHoldWithoutAllocating) {
  const std::string file = path("huge.jpg");
  ASSERT_TRUE(write_test_jpeg(file, std::vector<std::uint8_t>(8 * 8 * 3, 128), 8, 8, 3, 90));
  std::vector<std::uint8_t> bytes = read_file(file);
  size_t sof = 2;
  while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, bytes.size());
  bytes[sof + 5] = 0xFF, bytes[sof + 6] = 0xDC;  // height 65500
  bytes[sof + 7] = 0xFF, bytes[sof + 8] = 0xDC;  // width 65500
  write_file(file, bytes);
  Decoded d;
  ::testing::internal::CaptureStderr();
  decode(file, &d);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            file + ": picture too large (65500 x 65500 pixels)\n");
  EXPECT_EQ(d.ok, 0);
  EXPECT_EQ(d.pixels, nullptr);
}

TEST_F(JpegIo, WritesTheLastBufferRowFirstAndReadsBack) {
  // Buffer row 1 (the top of the picture) white, row 0 black.
  std::vector<std::uint8_t> image(2 * 8, 0);
  for (int i = 8; i < 14; ++i) image[i] = 255;
  const std::string file = path("out.jpeg");
  ASSERT_EQ(write_jpeg(file.c_str(), 100, image.data(), 2, 2), 1);
  Decoded d;
  decode(file, &d);
  ASSERT_EQ(d.ok, 1);
  ASSERT_EQ(d.components, 3);
  EXPECT_NEAR(d.pixels[8], 255, 3);
  EXPECT_NEAR(d.pixels[0], 0, 3);
}

TEST_F(JpegIo, QualityReachesTheEncoder) {
  const std::vector<std::uint8_t> image = pattern_image(64, 64);
  const std::string low = path("q0.jpeg"), high = path("q100.jpeg");
  ASSERT_EQ(write_jpeg(low.c_str(), 0, image.data(), 64, 64), 1);
  ASSERT_EQ(write_jpeg(high.c_str(), 100, image.data(), 64, 64), 1);
  EXPECT_LT(read_file(low).size() * 3, read_file(high).size());
}

TEST_F(JpegIo, WriterReportsAFileItCannotCreateAndGoesOn) {
  const std::string file = path("no-such-dir/capture100.jpeg");
  const std::vector<std::uint8_t> image = pattern_image(4, 4);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(write_jpeg(file.c_str(), 90, image.data(), 4, 4), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "can't open " + file + "\n");
}

TEST_F(JpegIo, WriterRemovesTheFileWhenTheLibraryFails) {
  // An empty picture is a fatal error inside libjpeg's start of compression.
  const std::string file = path("empty.jpeg");
  const std::vector<std::uint8_t> image = pattern_image(4, 4);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(write_jpeg(file.c_str(), 90, image.data(), 0, 4), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Empty JPEG image (DNL not supported)\n");
  EXPECT_FALSE(file_exists(file));
}

// A disk that fills up part-way: the file size limit makes the library's
// writes fail. Run in a child so the limit binds nothing else.
int write_jpeg_on_a_full_disk(const std::string& file, const std::vector<std::uint8_t>& image) {
  limit_file_size(4096);
  return write_jpeg(file.c_str(), 100, image.data(), 256, 256) == 0 ? 0 : 1;
}

TEST_F(JpegIo, WriterRemovesTheFileWhenTheDiskFillsUp) {
  const std::string file = path("full.jpeg");
  const std::vector<std::uint8_t> image = pattern_image(256, 256);
  EXPECT_EXIT(std::_Exit(write_jpeg_on_a_full_disk(file, image)), ::testing::ExitedWithCode(0),
              "")
      << "write_jpeg reported success on a full disk";
  EXPECT_FALSE(file_exists(file));
}

}  // namespace
