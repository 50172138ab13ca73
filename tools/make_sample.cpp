// Writes the photo-like sample picture (sample_scene.h) that the quick start,
// the tests and the benchmark use.
//
//   make_sample WIDTH HEIGHT OUTPUT.jpg|OUTPUT.bmp|OUTPUT.png
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/picture.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "imageio/png_io.h"
#include "sample_scene.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_sample WIDTH HEIGHT OUTPUT.jpg|OUTPUT.bmp|OUTPUT.png\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (width < 1 || height < 1 || width > 20000 || height > 20000) {
    std::fprintf(stderr, "make_sample: sizes from 1 to 20000\n");
    return 2;
  }
  Picture picture;
  Failure why;
  if (!allocate_picture(width, height, 3, &picture, &why)) {
    print_failure(stderr, "make_sample", argv[3], why);
    return 1;
  }
  draw_sample_scene(width, height, picture.pixels.get());
  const char* dot = std::strrchr(argv[3], '.');
  // A PNG file keeps every pixel as drawn, for tests that compare a
  // decoder's pixels exactly (the browser's, on the page).
  const bool bmp = dot && std::strcmp(dot, ".bmp") == 0;
  const bool png = dot && std::strcmp(dot, ".png") == 0;
  const bool ok = bmp   ? write_bmp(argv[3], picture, &why)
                  : png ? write_png(argv[3], picture, &why)
                        : write_jpeg(argv[3], picture, 92, &why);
  if (!ok) print_failure(stderr, "make_sample", argv[3], why);
  return ok ? 0 : 1;
}
