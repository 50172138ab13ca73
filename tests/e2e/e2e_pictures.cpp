// Pictures as the screen shows them, from the viewer's buffers and files, and
// their exact comparison.
#include "e2e_pictures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "e2e_process.h"
#include "base/rgb_image.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"

// Converts pictures between two layouts and compares them exactly. A ScreenPicture holds its top
// row first, with 3 bytes a pixel and no gaps; the viewer's buffers, Picture objects and BMP files
// hold the bottom row first, and their rows may end in padding. The conversions therefore copy row
// by row, with row r of one side going to height - 1 - r of the other. The JPEG and PNG helpers
// pass through a Picture on their way to or from a file, and pictures_equal turns a mismatch into
// a message a test can print.
static int padded_row(int width) { return rgb_row_stride(width); }

// pixels must hold height rows of padded_row(width) bytes each. With a height of 3, the first row
// of the result is read from row 2 of the buffer; the padding is left behind.
ScreenPicture picture_from_rgb_image(const std::uint8_t* pixels, int width, int height) {
  ScreenPicture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(static_cast<size_t>(3) * width * height);
  for (int row = 0; row < height; ++row)
    std::memcpy(&picture.rgb[static_cast<size_t>(3) * width * row],
                pixels + static_cast<size_t>(padded_row(width)) * (height - 1 - row),
                static_cast<size_t>(3) * width);
  return picture;
}

// The copy takes 3 bytes a pixel, so the picture must have three components; colour_picture checks
// this before it calls.
ScreenPicture picture_from_rgb_image(const Picture& picture) {
  return picture_from_rgb_image(picture.pixels.get(), picture.width, picture.height);
}

Picture rgb_image_from_picture(const ScreenPicture& picture) {
  Picture image;
  // If the allocation fails, no row is copied and the Picture goes back as allocate_picture left
  // it.
  if (!allocate_picture(picture.width, picture.height, 3, &image, nullptr)) return image;
  for (int row = 0; row < picture.height; ++row)
    std::memcpy(image.row(picture.height - 1 - row),
                &picture.rgb[static_cast<size_t>(3) * picture.width * row],
                static_cast<size_t>(3) * picture.width);
  return image;
}

// Starts at the last byte, the most significant one: the bytes 0x36 0x04 give 4, then 4 * 256 +
// 0x36 = 1078. The cast keeps a byte of 0x80 or more from spreading its sign over the higher bits.
// The caller makes sure that at + size lies within bytes.
static std::uint32_t little_endian(const std::string& bytes, size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Reads only what the programs write: uncompressed 24-bit, bottom row first.
bool read_bmp_picture(const std::string& path, ScreenPicture* picture) {
  const std::string bytes = read_string(path);
  // The file header and the info header take 54 bytes together, so the fields read below are all
  // present.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const std::uint32_t offset = little_endian(bytes, 10, 4);
  const int width = static_cast<int>(little_endian(bytes, 18, 4));
  const int height = static_cast<int>(little_endian(bytes, 22, 4));
  if (little_endian(bytes, 28, 2) != 24 || little_endian(bytes, 30, 4) != 0) return false;
  // A negative height marks a BMP file stored top row first, which the flip below would turn
  // upside down.
  if (width <= 0 || height <= 0) return false;
  const size_t stride = static_cast<size_t>(padded_row(width));
  // A file cut short is refused before picture is touched, so the caller's picture is unchanged
  // whenever this returns false.
  if (bytes.size() < offset + stride * height) return false;
  picture->width = width;
  picture->height = height;
  picture->rgb.resize(static_cast<size_t>(3) * width * height);
  for (int row = 0; row < height; ++row) {
    const size_t from = offset + stride * (height - 1 - row);
    // BMP stores blue, green, red: c = 0, the red byte, is read from position 2 of the pixel, and
    // c = 2 from position 0.
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        picture->rgb[(static_cast<size_t>(row) * width + x) * 3 + c] =
            static_cast<std::uint8_t>(bytes[from + 3 * x + 2 - c]);
  }
  return true;
}

// The bytes that writing picture through path gives, the file removed again.
static std::string bytes_written(const std::string& path, bool written) {
  // The write ran while the arguments of this call were evaluated, so the file is finished by now;
  // an empty string reports that it failed.
  if (!written) return "";
  std::string bytes = read_string(path);
  std::remove(path.c_str());
  return bytes;
}

std::string jpeg_bytes(const std::string& dir, const ScreenPicture& picture, int quality) {
  const std::string path = dir + "/reference.jpeg";
  return bytes_written(path,
                       write_jpeg(path.c_str(), rgb_image_from_picture(picture), quality, nullptr));
}

std::string png_bytes(const std::string& dir, const ScreenPicture& picture) {
  const std::string path = dir + "/reference.png";
  return bytes_written(path, write_png(path.c_str(), rgb_image_from_picture(picture), nullptr));
}

// The callers pass the read and the Picture it fills in one argument list. That works because
// decoded is a reference and is looked at only in this body, after the read has run.
static bool colour_picture(bool read, const Picture& decoded, ScreenPicture* picture) {
  if (!read || decoded.components != 3) return false;
  *picture = picture_from_rgb_image(decoded);
  return true;
}

bool decode_jpeg_picture(const std::string& path, ScreenPicture* picture) {
  Picture decoded;
  return colour_picture(read_jpeg(path.c_str(), JpegDecoding{}, &decoded, nullptr), decoded,
                        picture);
}

bool decode_png_picture(const std::string& path, ScreenPicture* picture) {
  Picture decoded;
  return colour_picture(read_png(path.c_str(), kMaxMegapixelsRange.start, &decoded, nullptr),
                        decoded, picture);
}

// The picture keeps its bottom-left corner in the window's: what doesn't fit is cut off at the top
// and right, and what it doesn't cover stays black. A 100 x 80 picture in a 120 x 60 window shows
// its lower 60 rows, with 20 black columns on the right.
ScreenPicture window_view(const ScreenPicture& picture, int width, int height) {
  ScreenPicture view;
  view.width = width;
  view.height = height;
  view.rgb.assign(static_cast<size_t>(3) * width * height, 0);
  const int columns = picture.width < width ? picture.width : width;
  for (int from_bottom = 0; from_bottom < height && from_bottom < picture.height; ++from_bottom)
    std::memcpy(&view.rgb[static_cast<size_t>(3) * width * (height - 1 - from_bottom)],
                &picture.rgb[static_cast<size_t>(3) * picture.width *
                             (picture.height - 1 - from_bottom)],
                static_cast<size_t>(3) * columns);
  return view;
}

// A picture without pixels counts as black too.
bool is_all_black(const ScreenPicture& picture) {
  for (std::uint8_t byte : picture.rgb)
    if (byte != 0) return false;
  return true;
}

// x1 and y1 are not included. The width of a gives the offset in both pictures, so they must be
// equally wide and the rectangle must lie inside both.
int count_differences(const ScreenPicture& a, const ScreenPicture& b, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t at = (static_cast<size_t>(y) * a.width + x) * 3;
      if (std::memcmp(&a.rgb[at], &b.rgb[at], 3) != 0) ++count;
    }
  return count;
}

static std::string pixel_text(const ScreenPicture& picture, size_t at) {
  char text[32];
  // The longest text, "(255, 255, 255)", takes 16 bytes with its terminator.
  std::snprintf(text, sizeof text, "(%d, %d, %d)", picture.rgb[at], picture.rgb[at + 1],
                picture.rgb[at + 2]);
  return text;
}

::testing::AssertionResult pictures_equal(const ScreenPicture& actual, const ScreenPicture& expected) {
  if (actual.width != expected.width || actual.height != expected.height)
    return ::testing::AssertionFailure()
           << "size " << actual.width << " x " << actual.height << ", expected "
           << expected.width << " x " << expected.height;
  if (actual.rgb == expected.rgb) return ::testing::AssertionSuccess();
  const int count = count_differences(actual, expected, 0, 0, actual.width, actual.height);
  // The sizes match but the bytes differ, so the loop meets a difference before the end; steps of
  // 3 keep first at the start of a pixel.
  size_t first = 0;
  while (std::memcmp(&actual.rgb[first], &expected.rgb[first], 3) == 0) first += 3;
  // In a picture 100 pixels wide, first = 753 is pixel 251, reported as x 51, y 2.
  const size_t pixel = first / 3;
  return ::testing::AssertionFailure()
         << count << " of " << actual.width * actual.height << " pixels differ; the first at x "
         << pixel % actual.width << ", y " << pixel / actual.width << " from the top-left: "
         << pixel_text(actual, first) << ", expected " << pixel_text(expected, first);
}
