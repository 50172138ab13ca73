// JPEG pictures as cameras write them: an APP1 marker of EXIF data, built
// with libexif, that holds the Orientation tag; for the reader's tests and
// the end-to-end tests alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// EXIF data (the APP1 marker's bytes, "Exif\0\0" first) whose IFD 0 holds an
// Orientation of value, in Motorola (big-endian) or Intel byte order. A
// value below 0 leaves the Orientation out; in_thumbnail puts it in IFD 1,
// which describes the thumbnail, instead.
std::vector<std::uint8_t> exif_orientation_bytes(int value, bool big_endian = false,
                                                 bool in_thumbnail = false);

// An APP1 marker of XMP data, which shares the marker number with EXIF.
std::vector<std::uint8_t> xmp_bytes();

// Encodes width x height pixels of `components` bytes (1 grey, 3 RGB), top
// row first, rows unpadded, at quality 100 with these APP1 markers in order
// (and a JFIF marker only when there are none). Returns true on success.
bool write_jpeg_with_app1(const std::string& path, const std::vector<std::uint8_t>& pixels,
                          int width, int height, int components,
                          const std::vector<std::vector<std::uint8_t>>& app1_markers);

// A colour picture carrying the given EXIF Orientation.
bool write_exif_jpeg(const std::string& path, const std::vector<std::uint8_t>& rgb, int width,
                     int height, int orientation);
