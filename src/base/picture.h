// Pictures that own their pixels: what the readers return, what the relief
// is rendered into and what the writers take. Rows are bottom first and
// padded to a multiple of 4 bytes (rgb_image.h); a colour picture has 3
// components a pixel, R, G, B, and a reader may hand out 1, 2 or 4 for the
// caller to refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/failure.h"
#include "base/rgb_image.h"

struct FreeBytes {
  void operator()(void* block) const { std::free(block); }
};
// A block from allocate_large or malloc, released with free.
template <typename T>
using OwnedBlock = std::unique_ptr<T[], FreeBytes>;

struct Picture {
  OwnedBlock<std::uint8_t> pixels;  // null while the picture is empty
  int width = 0;                    // pixels
  int height = 0;
  int components = 0;               // bytes a pixel

  int row_bytes() const { return static_cast<int>(padded_row_bytes(1LL * width * components)); }
  std::size_t size_bytes() const { return static_cast<std::size_t>(row_bytes()) * height; }
  std::uint8_t* row(int y) { return pixels.get() + static_cast<std::size_t>(y) * row_bytes(); }
  const std::uint8_t* row(int y) const {
    return pixels.get() + static_cast<std::size_t>(y) * row_bytes();
  }
  bool empty() const { return !pixels; }
};

// A map for a game engine: 1 to 4 channels (grey, grey and alpha, RGB,
// RGBA) of 8 or 16 bits, rows bottom first and not padded, 16-bit samples
// in the machine's own byte order.
struct SampleImage {
  OwnedBlock<std::uint8_t> bytes;  // null while empty
  int width = 0;
  int height = 0;
  int channels = 0;
  int bit_depth = 8;  // 8 or 16

  std::size_t row_bytes() const {
    return static_cast<std::size_t>(width) * channels * (bit_depth / 8);
  }
  std::uint8_t* row(int y) { return bytes.get() + static_cast<std::size_t>(y) * row_bytes(); }
  const std::uint8_t* row(int y) const {
    return bytes.get() + static_cast<std::size_t>(y) * row_bytes();
  }
};

// The one size rule, checked by every reader before it allocates: at least a
// pixel, at most kMaxPictureSide a side, every byte count within an int.
// Returns true, or false with "picture too large (W x H pixels; ...)".
bool picture_size_fits(long long width, long long height, int components, Failure* why);

// The picture budget (settings.h), checked by every reader on the size its
// file's header gives, before it allocates: at most max_megapixels million
// pixels. Returns true, or false with "picture too large (W x H pixels, M
// megapixels; the budget is N megapixels: ...)", M rounded up, and how to
// raise it.
bool picture_within_budget(long long width, long long height, int max_megapixels,
                           Failure* why);

// Takes a picture of a size that passes the rule, its row padding cleared;
// the pixels are the caller's to fill, or black when black is set (pages the
// caller never writes are then never touched). Returns true, or false with
// the reason and *picture left as it was.
bool allocate_picture(int width, int height, int components, Picture* picture, Failure* why,
                      bool black = false);

// A copy of from, padding and all. Returns true, or false with the reason
// (out of memory) and *to left as it was.
bool copy_picture(const Picture& from, Picture* to, Failure* why);

// Whether a writer can take it: RGB, at least a pixel, with its pixels.
bool is_rgb_picture(const Picture& picture);

// Every byte zero: black, padding included.
void clear_picture(Picture* picture);
