// PNG pictures in and out, through libpng, in the RgbImage layout: rows
// bottom first, each padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes a PNG file starts with: its signature.
constexpr int kPngSignatureBytes = 8;

// 1 when the count bytes at bytes begin with the PNG signature, 0 otherwise
// (also when there are fewer than kPngSignatureBytes).
int has_png_signature(const std::uint8_t* bytes, long count);

// Decodes path into a new malloc'd buffer, bottom row first, rows of
// padded_row_bytes(width * components) bytes. Colour pictures (RGB or
// palette, any bit depth, interlaced or not) come back as 3 components:
// 16-bit channels rounded to 8 bits, transparency composited over black.
// Greyscale pictures come back as they are stored, 1 component (2 with
// alpha), for the caller to accept or refuse. A side over kPictureSideMax is
// refused before anything is allocated. Returns 1 on success; 0 on failure,
// reported on stderr with the path, with *pixels null.
int load_png(const char* path, std::uint8_t** pixels, int* width, int* height,
             int* components);

// Encodes an RgbImage as an 8-bit RGB PNG. Returns 1 on success; on failure
// reports on stderr with the path, removes any partial file, returns 0.
int write_png(const char* path, const std::uint8_t* pixels, int width, int height);
