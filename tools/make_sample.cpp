// Writes the photo-like sample picture (sample_scene.h) that the quick start,
// the tests and the benchmark use.
//
//   make_sample WIDTH HEIGHT OUTPUT.jpg|OUTPUT.bmp
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rgb_image.h"
#include "imageio/bmp.h"
#include "imageio/jpeg_io.h"
#include "sample_scene.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_sample WIDTH HEIGHT OUTPUT.jpg|OUTPUT.bmp\n");
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  if (width < 1 || height < 1 || width > 20000 || height > 20000) {
    std::fprintf(stderr, "make_sample: sizes from 1 to 20000\n");
    return 2;
  }
  const int stride = rgb_row_stride(width);
  std::vector<std::uint8_t> pixels(static_cast<size_t>(stride) * height, 0);
  draw_sample_scene(width, height, pixels.data());
  const char* dot = std::strrchr(argv[3], '.');
  const int ok = dot && std::strcmp(dot, ".bmp") == 0
                     ? write_bmp(argv[3], pixels.data(), width, height)
                     : write_jpeg(argv[3], 92, pixels.data(), width, height);
  return ok ? 0 : 1;
}
