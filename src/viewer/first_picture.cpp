// The opening picture through Xlib, a band of rows at a time through a small
// buffer that stays in the cache: a picture-sized buffer would cost more in
// first touches of its pages than the conversion does. A window manager
// that takes the map request leaves the window unmapped while it is being
// made, and nothing is put then; the window tries again as its first frame
// begins.
#include "viewer/first_picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

constexpr int kBandBytes = 256 * 1024;  // about, 4 bytes a pixel

// Whether the server takes an image's pixels as B, G, R, unused bytes.
static bool takes_bgrx(const XImage& image) {
  return image.bits_per_pixel == 32 && image.byte_order == LSBFirst &&
         image.red_mask == 0xFF0000 && image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
}

// Picture rows first_row down to first_row - rows + 1 (rows bottom first)
// as window rows top first.
static void fill_band(const Picture& picture, int first_row, int rows, std::uint8_t* out) {
  for (int y = first_row; y > first_row - rows; --y) {
    const std::uint8_t* in = picture.row(y);
    for (int x = 0; x < picture.width; ++x, in += 3, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 0;
    }
  }
}

static bool fits_window(Display* display, Window window, const Picture& picture,
                        XWindowAttributes* shown) {
  return XGetWindowAttributes(display, window, shown) && shown->map_state == IsViewable &&
         shown->width == picture.width && shown->height == picture.height &&
         picture.width <= DisplayWidth(display, DefaultScreen(display)) &&
         picture.height <= DisplayHeight(display, DefaultScreen(display));
}

static bool put_bands(Display* display, Window window, const XWindowAttributes& shown,
                      const Picture& picture) {
  const int band_rows = std::max(1, kBandBytes / (4 * picture.width));
  std::vector<std::uint8_t> band(static_cast<std::size_t>(band_rows) * picture.width * 4);
  XImage* image = XCreateImage(display, shown.visual, static_cast<unsigned>(shown.depth),
                               ZPixmap, 0, reinterpret_cast<char*>(band.data()),
                               static_cast<unsigned>(picture.width),
                               static_cast<unsigned>(band_rows), 32, 4 * picture.width);
  if (!image) return false;
  const bool put = takes_bgrx(*image);
  const GC gc = put ? XCreateGC(display, window, 0, nullptr) : nullptr;
  for (int top = 0; put && top < picture.height; top += band_rows) {
    const int rows = std::min(band_rows, picture.height - top);
    fill_band(picture, picture.height - 1 - top, rows, band.data());
    XPutImage(display, window, gc, image, 0, 0, 0, top, static_cast<unsigned>(picture.width),
              static_cast<unsigned>(rows));
  }
  if (gc) XFreeGC(display, gc);
  image->data = nullptr;  // the bytes are the vector's
  XDestroyImage(image);
  return put;
}

bool put_first_picture(const Picture& picture) {
  Display* display = glXGetCurrentDisplay();
  const GLXDrawable window = glXGetCurrentDrawable();
  XWindowAttributes shown;
  if (picture.empty() || picture.components != 3 || !display || !window ||
      !fits_window(display, window, picture, &shown))
    return false;
  const bool put = put_bands(display, window, shown, picture);
  XFlush(display);
  return put;
}
