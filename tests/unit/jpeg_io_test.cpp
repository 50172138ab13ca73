// JPEG reading and writing through the real libjpeg, on real files and the
// same bytes in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "png_fixture.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using JpegIo = ScratchFolder;

void decode(const std::string& file, Decoded* out) {
  decode_with(
      [&](Picture* picture, Failure* why) {
        return read_jpeg(file.c_str(), JpegDecoding{}, picture, why);
      },
      file, out);
}

TEST_F(JpegIo, ReadsEachColourSpaceWithClearedPaddedRowsBottomFirst) {
  struct Case {
    int width, height, components, stride;
  };
  const Case cases[] = {{5, 3, 1, 8}, {3, 2, 3, 12}, {1, 4, 3, 4}, {2, 2, 4, 8}, {7, 1, 3, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x" << c.height << " components " << c.components);
    // The top scanline is bright, every other one dark, so the row order shows.
    Bytes top_first(static_cast<size_t>(c.width) * c.height * c.components, 20);
    for (int i = 0; i < c.width * c.components; ++i) top_first[i] = 230;
    const std::string file = path("picture.jpg");
    ASSERT_TRUE(write_test_jpeg(file, top_first, c.width, c.height, c.components, 100));
    Decoded d;
    decode(file, &d);
    ASSERT_TRUE(d.ok) << d.said;
    EXPECT_EQ(d.said, "");
    EXPECT_EQ(d.picture.width, c.width);
    EXPECT_EQ(d.picture.height, c.height);
    EXPECT_EQ(d.picture.components, c.components);
    ASSERT_EQ(d.picture.row_bytes(), c.stride);
    const std::uint8_t* pixels = d.picture.pixels.get();
    const std::uint8_t* top_row = d.picture.row(c.height - 1);
    EXPECT_NEAR(top_row[0], 230, 3);
    EXPECT_NEAR(top_row[c.width * c.components - 1], 230, 3);
    if (c.height > 1) {
      EXPECT_NEAR(pixels[0], 20, 3);
    }
    // The padding is cleared: writers copy whole rows into their files.
    for (int y = 0; y < c.height; ++y)
      for (int i = c.width * c.components; i < c.stride; ++i)
        EXPECT_EQ(pixels[static_cast<size_t>(y) * c.stride + i], 0) << "row " << y;

    // The same bytes from memory decode to the same picture.
    const Bytes bytes = read_file(file);
    Picture from_memory;
    Failure why;
    ASSERT_TRUE(read_jpeg_memory(bytes.data(), bytes.size(), JpegDecoding{}, &from_memory, &why))
        << printed(why, file);
    EXPECT_EQ(why.count, 0);
    EXPECT_EQ(from_memory.width, c.width);
    EXPECT_EQ(from_memory.height, c.height);
    EXPECT_EQ(from_memory.components, c.components);
    EXPECT_EQ(pixels_of(from_memory), pixels_of(d.picture));
  }
}

TEST_F(JpegIo, RefusesWhatItCannotReadWithTheReason) {
  write_file(path("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    std::string file;
    std::string message;  // the viewer's own lines, printed as they stand
  };
  const Case cases[] = {
      {path("missing.jpg"), "can't open " + path("missing.jpg") + "\n"},
      {path("notes.txt"), "Not a JPEG file: starts with 0x68 0x65\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Decoded d;
    decode(c.file, &d);
    EXPECT_EQ(d.said, c.message);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.picture.empty());
  }
}

// Patches the frame header of a real JPEG so that it claims a size past the
// side limit, and the header of a real PNG alike: both readers refuse it in
// the same words, before allocating.
TEST_F(JpegIo, RefusesAPictureTooLargeLikeThePngReader) {
  struct Case {
    int width, height;
  };
  const Case cases[] = {{65500, 65500}, {40000, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const std::string jpeg = path("huge.jpg");
    ASSERT_TRUE(write_test_jpeg(jpeg, Bytes(8 * 8 * 3, 128), 8, 8, 3, 90));
    Bytes bytes = read_file(jpeg);
    size_t sof = 2;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, bytes.size());
    bytes[sof + 5] = static_cast<std::uint8_t>(c.height >> 8);
    bytes[sof + 6] = static_cast<std::uint8_t>(c.height & 0xFF);
    bytes[sof + 7] = static_cast<std::uint8_t>(c.width >> 8);
    bytes[sof + 8] = static_cast<std::uint8_t>(c.width & 0xFF);
    write_file(jpeg, bytes);
    Decoded d;
    decode(jpeg, &d);
    const std::string reason = "picture too large (" + std::to_string(c.width) + " x " +
                               std::to_string(c.height) + " pixels; at most 32767 a side)";
    EXPECT_EQ(d.said, "embossa: " + jpeg + ": " + reason + "\n");
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.picture.empty());

    PngFixture small;
    small.width = 4;
    small.height = 4;
    small.samples = png_fixture_pattern(4, 4, png_fixture_channels(kPngRgb), 8);
    Bytes png = encode_png_fixture(small);
    ASSERT_FALSE(png.empty());
    set_png_size(&png, static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height));
    Picture picture;
    Failure why;
    EXPECT_FALSE(
        read_png_memory(png.data(), png.size(), kMaxMegapixelsRange.start, &picture, &why));
    EXPECT_EQ(printed(why, jpeg), d.said);
  }
}

TEST_F(JpegIo, WritesTheLastBufferRowFirstAndReadsBack) {
  // Buffer row 1 (the top of the picture) white, row 0 black.
  Bytes image(2 * 8, 0);
  for (int i = 8; i < 14; ++i) image[i] = 255;
  const std::string file = path("out.jpeg");
  Failure why;
  ASSERT_TRUE(write_jpeg(file.c_str(), picture_of(image, 2, 2), 100, &why)) << printed(why, file);
  Decoded d;
  decode(file, &d);
  ASSERT_TRUE(d.ok) << d.said;
  ASSERT_EQ(d.picture.components, 3);
  EXPECT_NEAR(d.picture.pixels[8], 255, 3);
  EXPECT_NEAR(d.picture.pixels[0], 0, 3);
}

TEST_F(JpegIo, QualityReachesTheEncoder) {
  const Picture image = picture_of(pattern_image(64, 64), 64, 64);
  const std::string low = path("q0.jpeg"), high = path("q100.jpeg");
  ASSERT_TRUE(write_jpeg(low.c_str(), image, 0, nullptr));
  ASSERT_TRUE(write_jpeg(high.c_str(), image, 100, nullptr));
  EXPECT_LT(read_file(low).size() * 3, read_file(high).size());
}

TEST_F(JpegIo, WriterReportsAFileItCannotCreateAndGoesOn) {
  const std::string file = path("no-such-dir/capture100.jpeg");
  Failure why;
  EXPECT_FALSE(write_jpeg(file.c_str(), picture_of(pattern_image(4, 4), 4, 4), 90, &why));
  EXPECT_EQ(printed(why, file),
            "embossa: " + file + ": can't create the file: No such file or directory\n");
}

// An empty picture would be a fatal error inside libjpeg's start of
// compression; it is refused before any file is created. The library's
// failures part-way are the full disk's case below.
TEST_F(JpegIo, WriterRefusesAPictureWithoutPixelsBeforeCreatingTheFile) {
  const std::string file = path("empty.jpeg");
  Picture empty = picture_of(pattern_image(4, 4), 4, 4);
  empty.width = 0;
  Failure why;
  EXPECT_FALSE(write_jpeg(file.c_str(), empty, 90, &why));
  EXPECT_EQ(printed(why, file), "embossa: " + file + ": a JPEG file can't hold a 0 x 4 picture\n");
  EXPECT_FALSE(file_exists(file));
}

// A disk that fills up part-way: the file size limit makes the library's
// writes fail. Run in a child so the limit binds nothing else.
int write_jpeg_on_a_full_disk(const std::string& file, const Picture& image) {
  limit_file_size(4096);
  return write_jpeg(file.c_str(), image, 100, nullptr) ? 1 : 0;
}

TEST_F(JpegIo, WriterRemovesTheFileWhenTheDiskFillsUp) {
  const std::string file = path("full.jpeg");
  const Picture image = picture_of(pattern_image(256, 256), 256, 256);
  EXPECT_EXIT(std::_Exit(write_jpeg_on_a_full_disk(file, image)), ::testing::ExitedWithCode(0),
              "")
      << "write_jpeg reported success on a full disk";
  EXPECT_FALSE(file_exists(file));
}

}  // namespace
