// Fitting the picture to the screen: the factor, the part of it the JPEG
// decoder does, block averaging for the rest, and the start-up steps that
// ask the screen only once the picture's size is known.
#include "startup/fit.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/large_buffer.h"
#include "base/rgb_image.h"
#include "imageio/jpeg_io.h"
#include "imageio/orientation.h"

// The least factor f with size <= limit * f, so that shrunk_side(size, f)
// is at most limit.
static int factor_for(int size, int limit) { return (size - 1) / limit + 1; }

int fit_factor(int width, int height, int screen_width, int screen_height) {
  const int room_width = std::max(screen_width, 1);
  const int room_height = std::max(screen_height - kTitleBarRoom, 1);
  return std::max({factor_for(width, room_width), factor_for(height, room_height), 1});
}

int decoder_share(int factor) {
  for (int share : {8, 4, 2})
    if (factor % share == 0) return share;
  return 1;
}

// Adds the rows of one band of source rows into sums, per output pixel and
// channel; band rows are counted from the top of the picture.
static void add_band(const std::uint8_t* pixels, int width, int height, int factor,
                     int first_row, int end_row, std::uint64_t* sums) {
  const int stride = rgb_row_stride(width);
  for (int y = first_row; y < end_row; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x0 = 0, block = 0; x0 < width; x0 += factor, ++block) {
      const int x1 = std::min(x0 + factor, width);
      std::uint64_t r = 0, g = 0, b = 0;
      for (int x = x0; x < x1; ++x) {
        r += row[3 * x];
        g += row[3 * x + 1];
        b += row[3 * x + 2];
      }
      sums[3 * block] += r;
      sums[3 * block + 1] += g;
      sums[3 * block + 2] += b;
    }
  }
}

// Writes the rounded means of one band into an output row and clears sums.
static void write_means(std::uint64_t* sums, int width, int factor, int band_rows,
                        std::uint8_t* out_row) {
  const int blocks = shrunk_side(width, factor);
  for (int block = 0; block < blocks; ++block) {
    const int columns = std::min(factor, width - block * factor);
    const std::uint64_t count = static_cast<std::uint64_t>(columns) * band_rows;
    for (int c = 0; c < 3; ++c) {
      out_row[3 * block + c] = static_cast<std::uint8_t>((sums[3 * block + c] + count / 2) / count);
      sums[3 * block + c] = 0;
    }
  }
}

bool shrink_picture(Picture* picture, int factor, Failure* why) {
  if (factor <= 1) return true;
  const int width = picture->width;
  const int height = picture->height;
  Picture out;
  if (!allocate_picture(shrunk_side(width, factor), shrunk_side(height, factor), 3, &out, why))
    return false;
  OwnedBlock<std::uint64_t> sums(
      static_cast<std::uint64_t*>(std::calloc(3 * static_cast<std::size_t>(out.width), 8)));
  if (!sums) return fail(why, "out of memory for a %d x %d picture", out.width, out.height);
  for (int band = 0; band < out.height; ++band) {
    const int first_row = band * factor;
    const int end_row = std::min(first_row + factor, height);
    add_band(picture->pixels.get(), width, height, factor, first_row, end_row, sums.get());
    write_means(sums.get(), width, factor, end_row - first_row, out.row(out.height - 1 - band));
  }
  *picture = std::move(out);
  return true;
}

// The screen's size, asked on the first call only; 0 when it is unknown or
// fitting is off.
static int screen_known(PictureFit* fit) {
  if (!fit->ask_screen) return 0;
  if (!fit->screen_asked) {
    fit->screen_asked = 1;
    int width = 0, height = 0;
    if (fit->ask_screen(fit->screen_context, &width, &height) == 0 && width > 0 && height > 0) {
      fit->screen_width = width;
      fit->screen_height = height;
    }
  }
  return fit->screen_width > 0;
}

int plan_jpeg_shrink(const char* path, int upright, PictureFit* fit) {
  JpegHeader header;
  // Only a colour picture is shown; the others are refused after decoding,
  // as they always were, without the screen being asked.
  const int forced = fit->factor > 1;
  if ((!fit->ask_screen && !forced) || !read_jpeg_header(path, &header) ||
      header.components != 3)
    return 1;
  const int swap = upright && orientation_swaps_sides(header.orientation);
  fit->full_width = swap ? header.height : header.width;
  fit->full_height = swap ? header.width : header.height;
  if (forced) return decoder_share(fit->factor);
  if (!screen_known(fit)) return 1;
  return decoder_share(
      fit_factor(fit->full_width, fit->full_height, fit->screen_width, fit->screen_height));
}

bool fit_picture(Picture* picture, int decoded_shrink, PictureFit* fit, int* factor,
                 Failure* why) {
  *factor = decoded_shrink;
  if (decoded_shrink == 1) {
    fit->full_width = picture->width;
    fit->full_height = picture->height;
  }
  // A given factor is what the screen's gave: the decoder's share of it,
  // then the rest averaged.
  if (fit->factor > 1 && fit->factor % decoded_shrink == 0) {
    if (!shrink_picture(picture, fit->factor / decoded_shrink, why)) return false;
    *factor = fit->factor;
    return true;
  }
  if (!screen_known(fit)) return true;
  const int rest =
      fit_factor(picture->width, picture->height, fit->screen_width, fit->screen_height);
  if (!shrink_picture(picture, rest, why)) return false;
  *factor = decoded_shrink * rest;
  return true;
}
