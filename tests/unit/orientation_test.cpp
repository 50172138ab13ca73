// The camera's orientation: the EXIF tag as libexif reads it, and JPEG
// pictures turned and mirrored upright by the real reader, from pictures the
// tests write with libjpeg and EXIF data built with libexif.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/picture.h"
#include "imageio/jpeg_io.h"
#include "imageio/orientation.h"
#include "support/exif_jpeg.h"
#include "support/scratch_folder.h"
#include "support/test_files.h"
#include "support/test_pictures.h"

namespace {

using Orientation = ScratchFolder;

// A decoded picture with its size, and its pixels counted from the top-left
// corner as it shows.
struct Oriented : Decoded {
  int width() const { return picture.width; }
  int height() const { return picture.height; }
  int components() const { return picture.components; }
  // The pixel at column u of row v, both counted from the top-left corner.
  const std::uint8_t* at(int u, int v) const {
    return picture.row(picture.height - 1 - v) + u * picture.components;
  }
};

void decode(const std::string& file, int upright, Oriented* out) {
  JpegDecoding how;
  how.upright = upright;
  decode_with(
      [&](Picture* picture, Failure* why) { return read_jpeg(file.c_str(), how, picture, why); },
      file, out);
}

enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

// The colour of each corner of the upright picture.
const std::uint8_t kCornerColours[4][3] = {
    {230, 20, 20}, {20, 230, 20}, {20, 20, 230}, {230, 230, 230}};

// A stored picture of four quadrants, coloured by the upright corner that
// each stored corner shows; top row first, rows unpadded.
std::vector<std::uint8_t> quadrants(int width, int height, const Corner (&stored)[4]) {
  std::vector<std::uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = kCornerColours[stored[quadrant]][c];
    }
  return rgb;
}

void expect_colour(const std::uint8_t* pixel, Corner corner, const char* where) {
  SCOPED_TRACE(where);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], kCornerColours[corner][c], 12) << c;
}

TEST_F(Orientation, EveryCameraOrientationComesOutUpright) {
  // What each orientation stores in the picture's top-left, top-right,
  // bottom-left and bottom-right corners, as the EXIF standard defines it.
  struct Case {
    int orientation;
    Corner stored[4];
  };
  const Case cases[] = {
      {1, {kTopLeft, kTopRight, kBottomLeft, kBottomRight}},
      {2, {kTopRight, kTopLeft, kBottomRight, kBottomLeft}},
      {3, {kBottomRight, kBottomLeft, kTopRight, kTopLeft}},
      {4, {kBottomLeft, kBottomRight, kTopLeft, kTopRight}},
      {5, {kTopLeft, kBottomLeft, kTopRight, kBottomRight}},
      {6, {kTopRight, kBottomRight, kTopLeft, kBottomLeft}},
      {7, {kBottomRight, kTopRight, kBottomLeft, kTopLeft}},
      {8, {kBottomLeft, kTopLeft, kBottomRight, kTopRight}},
  };
  const int width = 48, height = 32;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation);
    const std::string file = path("photo.jpg");
    ASSERT_TRUE(write_exif_jpeg(file, quadrants(width, height, c.stored), width, height,
                                c.orientation));
    Oriented upright;
    decode(file, 1, &upright);
    ASSERT_TRUE(upright.ok) << upright.said;
    const bool turned = c.orientation >= 5;
    EXPECT_EQ(upright.width(), turned ? height : width);
    EXPECT_EQ(upright.height(), turned ? width : height);
    const int right = upright.width() - 1, bottom = upright.height() - 1;
    expect_colour(upright.at(0, 0), kTopLeft, "top left");
    expect_colour(upright.at(right, 0), kTopRight, "top right");
    expect_colour(upright.at(0, bottom), kBottomLeft, "bottom left");
    expect_colour(upright.at(right, bottom), kBottomRight, "bottom right");

    // Kept as stored, the corners are where the camera put them.
    Oriented stored;
    decode(file, 0, &stored);
    ASSERT_TRUE(stored.ok) << stored.said;
    EXPECT_EQ(stored.width(), width);
    EXPECT_EQ(stored.height(), height);
    expect_colour(stored.at(0, 0), c.stored[0], "stored top left");
    expect_colour(stored.at(width - 1, height - 1), c.stored[3], "stored bottom right");
  }
}

// Where the stored pixel (x, y) of a width x height picture shows in the
// upright picture, both from the top-left corner, as the standard words it.
void upright_position(int orientation, int x, int y, int width, int height, int* u, int* v) {
  switch (orientation) {
    case 2: *u = width - 1 - x; *v = y; return;
    case 3: *u = width - 1 - x; *v = height - 1 - y; return;
    case 4: *u = x; *v = height - 1 - y; return;
    case 5: *u = y; *v = x; return;
    case 6: *u = height - 1 - y; *v = x; return;
    case 7: *u = height - 1 - y; *v = width - 1 - x; return;
    case 8: *u = y; *v = width - 1 - x; return;
    default: *u = x; *v = y; return;
  }
}

TEST_F(Orientation, EveryPixelMovesAndPaddingIsRespected) {
  // Odd sizes, so that the upright rows have padding bytes of their own;
  // grey pictures have one byte a pixel.
  struct Size {
    int width, height, components;
  };
  const Size sizes[] = {{7, 5, 3}, {5, 2, 1}, {1, 3, 3}};
  for (const Size& size : sizes)
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << "x"
                                        << size.components << " orientation " << orientation);
      std::vector<std::uint8_t> pixels(static_cast<size_t>(size.width) * size.height *
                                       size.components);
      for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 23);
      const std::string file = path("odd.jpg");
      ASSERT_TRUE(write_jpeg_with_app1(file, pixels, size.width, size.height, size.components,
                                       {exif_orientation_bytes(orientation)}));
      Oriented stored, upright;
      decode(file, 0, &stored);
      decode(file, 1, &upright);
      ASSERT_TRUE(stored.ok) << stored.said;
      ASSERT_TRUE(upright.ok) << upright.said;
      ASSERT_EQ(upright.components(), size.components);
      ASSERT_EQ(upright.width() * upright.height(), size.width * size.height);
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
          int u = 0, v = 0;
          upright_position(orientation, x, y, size.width, size.height, &u, &v);
          ASSERT_LT(u, upright.width());
          ASSERT_LT(v, upright.height());
          for (int c = 0; c < size.components; ++c)
            ASSERT_EQ(upright.at(u, v)[c], stored.at(x, y)[c]) << x << "," << y;
        }
    }
}

// 32765 x 21847 pixels fit in an int as stored (rows of 98295 bytes, padded
// to 98296), but not a quarter turned: rows of 65541 bytes, padded to 65544,
// times 32765 rows is more than an int holds. The reader refuses before
// allocating.
TEST_F(Orientation, UprightRowsMustFitBeforeAnythingIsAllocated) {
  const std::string file = path("huge.jpg");
  ASSERT_TRUE(write_exif_jpeg(file, std::vector<std::uint8_t>(8 * 8 * 3, 128), 8, 8, 6));
  std::vector<std::uint8_t> bytes = read_file(file);
  size_t sof = 2;
  while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, bytes.size());
  bytes[sof + 5] = 21847 >> 8, bytes[sof + 6] = 21847 & 0xFF;  // height
  bytes[sof + 7] = 32765 >> 8, bytes[sof + 8] = 32765 & 0xFF;  // width
  write_file(file, bytes);
  JpegHeader header;
  ASSERT_TRUE(read_jpeg_header(file.c_str(), &header));
  EXPECT_TRUE(picture_size_fits(header.width, header.height, 3, nullptr)) << "as stored";
  Oriented d;
  decode(file, 1, &d);
  EXPECT_EQ(d.said, "embossa: " + file +
                        ": picture too large (21847 x 32765 pixels; 2 GiB or more in memory)\n");
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.picture.empty());
}

TEST_F(Orientation, TagIsReadFromTheMainPictureOnly) {
  const std::vector<std::uint8_t> six = exif_orientation_bytes(6);
  const std::vector<std::uint8_t> header_only = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<std::uint8_t> garbage = header_only;
  garbage.insert(garbage.end(), {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    int orientation;
  };
  const Case cases[] = {
      {"Intel byte order", six, 6},
      {"Motorola byte order", exif_orientation_bytes(8, true), 8},
      {"upright", exif_orientation_bytes(1), 1},
      {"no Orientation", exif_orientation_bytes(-1), 1},
      {"value 0", exif_orientation_bytes(0), 1},
      {"value 9", exif_orientation_bytes(9), 1},
      {"value 65535", exif_orientation_bytes(65535, true), 1},
      {"only the thumbnail's", exif_orientation_bytes(6, false, true), 1},
      {"cut before the entry", std::vector<std::uint8_t>(six.begin(), six.begin() + 18), 1},
      {"EXIF header alone", header_only, 1},
      {"IFD offset far outside", garbage, 1},
      {"XMP data", xmp_bytes(), 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exif_orientation(c.bytes.data(), c.bytes.size()), c.orientation);
  }
}

TEST_F(Orientation, FirstExifMarkerDecidesAndXmpIsPassedOver) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint8_t>> markers;
    bool turned;
  };
  const Case cases[] = {
      {"XMP, then EXIF 6", {xmp_bytes(), exif_orientation_bytes(6)}, true},
      {"EXIF 3, then EXIF 6", {exif_orientation_bytes(3), exif_orientation_bytes(6)}, false},
      {"XMP alone", {xmp_bytes()}, false},
      {"no marker", {}, false},
  };
  const std::vector<std::uint8_t> rgb(6 * 4 * 3, 128);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("markers.jpg");
    ASSERT_TRUE(write_jpeg_with_app1(file, rgb, 6, 4, 3, c.markers));
    Oriented d;
    decode(file, 1, &d);
    ASSERT_TRUE(d.ok) << d.said;
    EXPECT_EQ(d.width(), c.turned ? 4 : 6);
    JpegHeader header;
    ASSERT_TRUE(read_jpeg_header(file.c_str(), &header));
    EXPECT_EQ(orientation_swaps_sides(header.orientation), c.turned ? 1 : 0);
  }
}

TEST_F(Orientation, HeaderTellsSizeColoursAndOrientationQuietly) {
  const std::string photo = path("portrait.jpg"), grey = path("grey.jpg");
  ASSERT_TRUE(write_exif_jpeg(photo, std::vector<std::uint8_t>(20 * 9 * 3, 50), 20, 9, 6));
  ASSERT_TRUE(write_jpeg_with_app1(grey, std::vector<std::uint8_t>(5 * 3, 50), 5, 3, 1, {}));
  write_file(path("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
  struct Case {
    std::string file;
    bool ok;
    int width, height, components, orientation;
  };
  const Case cases[] = {
      {photo, true, 20, 9, 3, 6},
      {grey, true, 5, 3, 1, 1},
      {path("notes.txt"), false, 0, 0, 0, 1},
      {path("missing.jpg"), false, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    JpegHeader header;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(read_jpeg_header(c.file.c_str(), &header), c.ok);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (!c.ok) continue;
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.components, c.components);
    EXPECT_EQ(header.orientation, c.orientation);
  }
}

}  // namespace
