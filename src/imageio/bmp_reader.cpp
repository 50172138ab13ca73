#include "imageio/bmp.h"

int load_bmp(const char* path, std::uint8_t** pixels, int* width, int* height, int* components) {
  (void)path; (void)pixels; (void)width; (void)height; (void)components;
  return 0;
}
