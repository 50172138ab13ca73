// JPEG pictures in and out, through libjpeg, in the RgbImage layout: rows
// bottom first, each padded to a multiple of 4 bytes.
#pragma once

#include <cstdint>

// How a picture is decoded: libjpeg's DCT scaling, which costs less than a
// full decode, and the camera's orientation.
struct JpegDecoding {
  int shrink = 1;  // 1, 2, 4 or 8: each side becomes ceil(side / shrink) pixels
  int upright = 1;  // 1: turned and mirrored as the EXIF Orientation says; 0: as stored
};

// Decodes path into a new malloc'd buffer, bottom row first, rows of
// padded_row_bytes(width * components) bytes, upright and at full size.
// Returns 1 on success, 0 on failure (reported on stderr). The buffer belongs
// to the caller as soon as it is stored, also when a later decoding step
// fails.
int load_jpeg(const char* path, std::uint8_t** pixels, int* width, int* height,
              int* components);
// The same, decoded as `how` says; width and height are the picture's as
// decoded (shrunk, and upright unless how.upright is 0).
int load_jpeg_as(const char* path, const JpegDecoding& how, std::uint8_t** pixels, int* width,
                 int* height, int* components);

// What the header of a JPEG file says, without decoding the picture.
struct JpegHeader {
  int width = 0;        // stored picture, pixels
  int height = 0;
  int components = 0;   // what load_jpeg would decode to: 1, 3 or 4
  int orientation = 1;  // EXIF Orientation 1..8; 1 when the file has none
};

// Reads the header of path, quietly: returns 1, or 0 (and says nothing) when
// the file can't be opened or is not a JPEG picture that libjpeg accepts, so
// that the reader proper can report it.
int read_jpeg_header(const char* path, JpegHeader* header);

// Encodes an RgbImage as a baseline JPEG at quality 0..100. Returns 1 on
// success; on failure reports on stderr, removes any partial file, returns 0.
int write_jpeg(const char* path, int quality, const std::uint8_t* pixels, int width,
               int height);
