// Pictures as the screen shows them, from the viewer's buffers and files, and
// their exact comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/picture.h"

// As a screenshot holds it: top row first, 3 bytes (R, G, B) per pixel,
// rows not padded.
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// From and to the programs' pictures: bottom row first, rows padded to a
// multiple of 4 bytes.
ScreenPicture picture_from_rgb_image(const std::uint8_t* pixels, int width, int height);
ScreenPicture picture_from_rgb_image(const Picture& picture);
Picture rgb_image_from_picture(const ScreenPicture& picture);
// Reads what the programs write: uncompressed 24-bit BMP.
bool read_bmp_picture(const std::string& path, ScreenPicture* picture);
// The bytes the viewer's own JPEG writer makes of the picture at quality, or
// its PNG writer, written through a scratch file in dir; empty on failure.
std::string jpeg_bytes(const std::string& dir, const ScreenPicture& picture, int quality);
std::string png_bytes(const std::string& dir, const ScreenPicture& picture);
// Decodes a colour JPEG or PNG with the viewer's own reader.
bool decode_jpeg_picture(const std::string& path, ScreenPicture* picture);
bool decode_png_picture(const std::string& path, ScreenPicture* picture);
bool is_all_black(const ScreenPicture& picture);
// What a window of width x height shows of picture: the picture from its
// bottom-left corner, cut off at the top and right, black where it does not
// reach.
ScreenPicture window_view(const ScreenPicture& picture, int width, int height);
::testing::AssertionResult pictures_equal(const ScreenPicture& actual, const ScreenPicture& expected);
// Counts the pixels that differ inside x0 <= x < x1, y0 <= y < y1 (from the
// top-left corner) of two pictures of one size.
int count_differences(const ScreenPicture& a, const ScreenPicture& b, int x0, int y0, int x1, int y1);
