/*
 * Gives tests their files: scratch directories, whole-file reads and writes, JPEG encoding and
 * generated bytes. The scratch prefix ties creation to removal, as remove_tree acts only on paths
 * that begin with it. The string and byte forms share one reader and one writer, so both treat
 * files as binary.
 */
#include "support/test_files.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <jpeglib.h>
#include "base/rgb_image.h"

constexpr char kScratchPrefix[] = "/tmp/embossa-test-";

std::string make_scratch_dir() {
  std::string pattern = std::string(kScratchPrefix) + "XXXXXX";
  // mkdtemp replaces the six Xs in place, so pattern then holds the real name.
  return mkdtemp(pattern.data()) ? pattern : "";
}

// A nonzero result from here stops the nftw walk.
static int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return std::remove(path);
}

void remove_tree(const std::string& path) {
  // rfind from position 0 can match only at the start, so this is a prefix test; an empty path is
  // refused too.
  if (path.rfind(kScratchPrefix, 0) != 0) return;
  // FTW_DEPTH visits contents before their directory, which must be empty to be removed, and
  // FTW_PHYS removes links without following them. A path that is already gone gives no message.
  if (nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0 && file_exists(path))
    std::fprintf(stderr, "could not remove %s\n", path.c_str());
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

static bool write_bytes(const std::string& path, const char* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(size));
  // The flush pushes buffered bytes out, so a full disk shows in the result.
  return static_cast<bool>(out.flush());
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return write_bytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string read_string(const std::string& path) {
  const std::vector<std::uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

bool write_string(const std::string& path, const std::string& bytes) {
  return write_bytes(path, bytes.data(), bytes.size());
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool write_test_jpeg(const std::string& path, const std::vector<std::uint8_t>& pixels,
                     int width, int height, int components, int quality,
                     const std::vector<std::vector<std::uint8_t>>& app1_markers) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct codec{};
  jpeg_error_mgr errors;
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, file);
  codec.image_width = static_cast<JDIMENSION>(width);
  codec.image_height = static_cast<JDIMENSION>(height);
  codec.input_components = components;
  // Any count other than 1 or 4 is taken as RGB.
  codec.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, quality, TRUE);
  // Set after jpeg_set_defaults, which would overwrite it.
  codec.write_JFIF_header = app1_markers.empty();
  jpeg_start_compress(&codec, TRUE);
  // Markers must come after jpeg_start_compress and before the first scanline.
  for (const std::vector<std::uint8_t>& marker : app1_markers)
    jpeg_write_marker(&codec, JPEG_APP0 + 1, marker.data(),
                      static_cast<unsigned int>(marker.size()));
  // libjpeg advances next_scanline as it takes rows, which ends the loop.
  while (codec.next_scanline < codec.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() +
                                        static_cast<size_t>(codec.next_scanline) * width * components);
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return std::fclose(file) == 0;
}

void limit_file_size(long bytes) {
  // Ignored first, so a write past the limit returns an error instead of raising a fatal signal.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<std::uint8_t> noise_bytes(std::size_t count, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the low bits of such a generator repeat quickly. Seed 1 gives state
    // 1103527590 and a first byte of 198.
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

std::vector<std::uint8_t> pattern_image(int width, int height) {
  const int stride = rgb_row_stride(width);
  std::vector<std::uint8_t> image(static_cast<size_t>(stride) * height, 0);
  // Values wrap modulo 256; row 1, x 2, channel 1 gives 37 + 22 + 80 = 139. Padding stays zero.
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      for (int channel = 0; channel < 3; ++channel)
        image[static_cast<size_t>(row) * stride + 3 * x + channel] =
            static_cast<std::uint8_t>(row * 37 + x * 11 + channel * 80);
  return image;
}
