// Pictures larger than the screen: the smallest whole factor that makes a
// picture fit, shrinking while a JPEG picture is decoded where libjpeg's DCT
// scaling can, and averaging blocks of pixels for the rest of the factor and
// for every other format. The same rule serves the viewer, with the real
// screen, and embossa-render --fit, with a screen size given to it.
#pragma once

#include <cstdint>

#include "base/failure.h"
#include "base/picture.h"

// Pixels a screen keeps free above the window for its title bar: a picture
// fits when it is at most as wide as the screen and at most this much less
// high.
constexpr int kTitleBarRoom = 48;

// Asks for the size of the screen in pixels: 0, or -1 when it is unknown.
// context is what the caller gave beside the query, for the query alone.
using ScreenQuery = int (*)(void* context, int* width, int* height);

// A side of `size` pixels shrunk by factor: ceil(size / factor), the size
// that libjpeg's DCT scaling gives for 1/2, 1/4 and 1/8.
constexpr int shrunk_side(int size, int factor) { return (size - 1) / factor + 1; }

// The smallest whole factor f for which shrunk_side(width, f) is at most
// screen_width and shrunk_side(height, f) at most screen_height less
// kTitleBarRoom (at least 1 pixel); 1 when the picture fits as it is.
int fit_factor(int width, int height, int screen_width, int screen_height);

// The part of factor that libjpeg's DCT scaling does while decoding: the
// largest of 8, 4 and 2 that divides it, else 1. The rest, factor divided by
// it, is averaged; shrunk_side of a shrunk side is the side shrunk by the
// product, so the picture ends the same size either way.
int decoder_share(int factor);

// Replaces an RGB picture by one shrunk by factor: each pixel is the rounded
// mean of a factor x factor block counted from the top-left corner; blocks
// at the right and bottom edges are cut short and averaged over the pixels
// they have. Returns true, or false with the reason and the picture as it
// was (out of memory).
bool shrink_picture(Picture* picture, int factor, Failure* why);

// Fitting during start-up, in two steps around the picture readers.
struct PictureFit {
  ScreenQuery ask_screen = nullptr;  // null: the picture is shown at full size
  void* screen_context = nullptr;    // handed to ask_screen
  int factor = 0;                    // more than 1: shown at 1/factor, whatever the screen
  int screen_asked = 0;              // 1 once ask_screen has been called
  int screen_width = 0;              // 0 when not asked yet or unknown
  int screen_height = 0;
  int full_width = 0;                // the upright picture before any shrinking
  int full_height = 0;
};

// Before decoding: the DCT shrink for path when it is a colour JPEG picture
// (upright: whether it will be turned by its orientation) larger than the
// screen, asking the screen then; 1 otherwise. Says nothing about a file it
// can't read: the reader proper reports it.
int plan_jpeg_shrink(const char* path, int upright, PictureFit* fit);

// After reading: shrinks the picture by what is left of the factor (it was
// read shrunk by decoded_shrink) and sets *factor to the whole factor it is
// shown at. Returns true, or false with the reason (out of memory).
bool fit_picture(Picture* picture, int decoded_shrink, PictureFit* fit, int* factor,
                 Failure* why);
