// JPEG pictures in and out, through libjpeg, as Pictures: rows bottom first,
// each padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"
#include "base/settings.h"

// How a picture is decoded: libjpeg's DCT scaling, which costs less than a
// full decode, the camera's orientation, and the picture budget. The budget
// holds for the picture as stored, whatever the shrinking: a 24-megapixel
// photo decoded at 1/8 counts 24 megapixels.
struct JpegDecoding {
  int shrink = 1;  // 1, 2, 4 or 8: each side becomes ceil(side / shrink) pixels
  int upright = 1;  // 1: turned and mirrored as the EXIF Orientation says; 0: as stored
  int max_megapixels = kMaxMegapixelsRange.start;  // the most the stored picture may hold
};

// Decodes path as `how` says into *picture: 1, 3 or 4 components as the
// library decodes them, for the caller to accept or refuse. Returns true, or
// false with the reasons and *picture left empty. The reasons are the ones
// the viewer has always printed: "can't open PATH" and the library's own
// messages, as they stand. A warning the library decodes around is kept in
// why on success too.
bool read_jpeg(const char* path, const JpegDecoding& how, Picture* picture, Failure* why);
// The same from size bytes in memory.
bool read_jpeg_memory(const std::uint8_t* bytes, std::size_t size, const JpegDecoding& how,
                      Picture* picture, Failure* why);

// What the header of a JPEG file says, without decoding the picture.
struct JpegHeader {
  int width = 0;        // stored picture, pixels
  int height = 0;
  int components = 0;   // what read_jpeg would decode to: 1, 3 or 4
  int orientation = 1;  // EXIF Orientation 1..8; 1 when the file has none
};

// Reads the header of path: true, or false when the file can't be opened or
// is not a JPEG picture that libjpeg accepts (the reader proper says why).
bool read_jpeg_header(const char* path, JpegHeader* header);
bool read_jpeg_header_memory(const std::uint8_t* bytes, std::size_t size, JpegHeader* header);

// Encodes an RGB picture as a baseline JPEG at quality 0..100. Returns true,
// or false with the reason and no file left behind.
bool write_jpeg(const char* path, const Picture& picture, int quality, Failure* why);
