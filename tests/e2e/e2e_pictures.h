// Pictures as the screen shows them, from the viewer's buffers and files, and
// their exact comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Top row first, 3 bytes (R, G, B) per pixel, rows not padded.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// From and to the viewer's RgbImage layout: bottom row first, rows padded to
// a multiple of 4 bytes.
Picture picture_from_rgb_image(const std::uint8_t* pixels, int width, int height);
std::vector<std::uint8_t> rgb_image_from_picture(const Picture& picture);
// Reads what the programs write: uncompressed 24-bit BMP.
bool read_bmp_picture(const std::string& path, Picture* picture);
// The bytes the viewer's own JPEG writer makes of the picture at quality, or
// its PNG writer, written through a scratch file in dir; empty on failure.
std::string jpeg_bytes(const std::string& dir, const Picture& picture, int quality);
std::string png_bytes(const std::string& dir, const Picture& picture);
// Decodes a colour JPEG or PNG with the viewer's own reader.
bool decode_jpeg_picture(const std::string& path, Picture* picture);
bool decode_png_picture(const std::string& path, Picture* picture);
bool is_all_black(const Picture& picture);
// What a window of width x height shows of picture: the picture from its
// bottom-left corner, cut off at the top and right, black where it does not
// reach.
Picture window_view(const Picture& picture, int width, int height);
::testing::AssertionResult pictures_equal(const Picture& actual, const Picture& expected);
// Counts the pixels that differ inside x0 <= x < x1, y0 <= y < y1 (from the
// top-left corner) of two pictures of one size.
int count_differences(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1);
