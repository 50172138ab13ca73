// PNG pictures in and out, through libpng, as Pictures: rows bottom first,
// each padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"
#include "base/settings.h"

// Bytes a PNG file starts with: its signature.
constexpr int kPngSignatureBytes = 8;

// 1 when the count bytes at bytes begin with the PNG signature, 0 otherwise
// (also when there are fewer than kPngSignatureBytes).
int has_png_signature(const std::uint8_t* bytes, long count);

// Decodes path into *picture, rows bottom first. Colour pictures (RGB or
// palette, any bit depth, interlaced or not) come back with 3 components:
// 16-bit channels rounded to 8 bits, transparency composited over black.
// Greyscale pictures come back as they are stored, 1 component (2 with
// alpha), for the caller to accept or refuse. A picture over the budget of
// max_megapixels is refused from its header. Returns true, or false with
// the reason and *picture left as it was.
bool read_png(const char* path, int max_megapixels, Picture* picture, Failure* why);
// As read_png, but colour pictures come back RGBA, 4 components, with the
// file's transparency kept (alpha 255 where it has none): a window icon's
// rounded corners. Within the default picture budget.
bool read_png_with_alpha(const char* path, Picture* picture, Failure* why);
// As read_png_with_alpha, within the budget of max_megapixels: a sprite.
bool read_png_rgba(const char* path, int max_megapixels, Picture* picture, Failure* why);
bool read_png_memory(const std::uint8_t* bytes, std::size_t size, int max_megapixels,
                     Picture* picture, Failure* why);
// As read_png_rgba, from memory: what the fuzz target feeds the alpha path.
bool read_png_memory_rgba(const std::uint8_t* bytes, std::size_t size, int max_megapixels,
                          Picture* picture, Failure* why);

// Transparency laid over black as the readers lay it: width RGBA pixels
// into RGB ones, each colour channel weighted by alpha and rounded. The page
// lays a picture the browser decoded the same way.
void composite_over_black(const std::uint8_t* rgba, int width, std::uint8_t* rgb);

// Encodes an RGB picture as an 8-bit RGB PNG. Returns true, or false with the
// reason and no file left behind.
bool write_png(const char* path, const Picture& picture, Failure* why);

// Encodes a map: grey, grey and alpha, RGB or RGBA by its channels, 8 or 16
// bits. Returns true, or false with the reason and no file left behind.
bool write_png_samples(const char* path, const SampleImage& image, Failure* why);
