#include "imageio/bmp.h"

int write_bmp(const char* path, const std::uint8_t* data, int width, int height) {
  (void)path; (void)data; (void)width; (void)height;
  return 0;
}
