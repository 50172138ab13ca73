// JPEG pictures in and out, through libjpeg, in the RgbImage layout: rows
// bottom first, each padded to a multiple of 4 bytes.
#pragma once

#include <cstdint>

// Decodes path into a new malloc'd buffer, bottom row first, rows of
// padded_row_bytes(width * components) bytes. Returns 1 on success, 0 on failure
// (reported on stderr). The buffer belongs to the caller as soon as it is
// stored, also when a later decoding step fails.
int load_jpeg(const char* path, std::uint8_t** pixels, int* width, int* height,
              int* components);

// Encodes an RgbImage as a baseline JPEG at quality 0..100. Returns 1 on
// success; on failure reports on stderr, removes any partial file, returns 0.
int write_jpeg(const char* path, int quality, const std::uint8_t* pixels, int width,
               int height);
