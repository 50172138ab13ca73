// Opening a camera-sized photo: a 6000 x 4000 JPEG of the sample scene
// decoded at full size and at 1/4 by libjpeg's DCT scaling, stored upright
// and with a quarter-turn EXIF orientation, and the block average that
// shrinks by factors the decoder can't. ns_per_pixel counts the pixels of
// the 6000 x 4000 picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/picture.h"
#include "imageio/jpeg_io.h"
#include "sample_scene.h"
#include "startup/fit.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// EXIF data whose IFD 0 holds one entry, Orientation 6, in Intel byte order.
const std::uint8_t kQuarterTurnExif[] = {
    'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,  // header, IFD 0 at 8
    1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,       // Orientation: 6
    0, 0, 0, 0};                                           // no IFD 1

struct PhotoFiles {
  std::string upright, turned;  // the same picture, the second tagged 6
};

void remove_files();

// Writes both files once, in a scratch directory removed at exit.
const PhotoFiles& photo_files() {
  static PhotoFiles files;
  if (!files.upright.empty()) return files;
  char dir[] = "/tmp/embossa-bench-XXXXXX";
  if (!mkdtemp(dir)) return files;
  files.upright = std::string(dir) + "/upright.jpg";
  files.turned = std::string(dir) + "/turned.jpg";
  Picture scene;
  if (!allocate_picture(kWidth, kHeight, 3, &scene, nullptr)) return files;
  draw_sample_scene(kWidth, kHeight, scene.pixels.get());
  write_jpeg(files.upright.c_str(), scene, 92, nullptr);
  // The APP1 marker goes right after the start-of-image marker.
  std::FILE* in = std::fopen(files.upright.c_str(), "rb");
  std::FILE* out = std::fopen(files.turned.c_str(), "wb");
  if (in && out) {
    std::vector<char> bytes(1 << 16);
    std::size_t got = std::fread(bytes.data(), 1, 2, in);
    std::fwrite(bytes.data(), 1, got, out);
    const unsigned length = sizeof kQuarterTurnExif + 2;
    const std::uint8_t marker[] = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                   static_cast<std::uint8_t>(length & 0xFF)};
    std::fwrite(marker, 1, sizeof marker, out);
    std::fwrite(kQuarterTurnExif, 1, sizeof kQuarterTurnExif, out);
    while ((got = std::fread(bytes.data(), 1, bytes.size(), in)) > 0)
      std::fwrite(bytes.data(), 1, got, out);
  }
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  std::atexit(remove_files);
  return files;
}

void remove_files() {
  const PhotoFiles& files = photo_files();
  std::remove(files.upright.c_str());
  std::remove(files.turned.c_str());
  const std::string dir = files.upright.substr(0, files.upright.rfind('/'));
  rmdir(dir.c_str());
}

void report_pixels(benchmark::State& state) {
  const double pixels = static_cast<double>(kWidth) * kHeight;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
  state.counters["ns_per_pixel"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: 1 for the quarter-turned file, the DCT shrink.
void decode_photo(benchmark::State& state) {
  const PhotoFiles& files = photo_files();
  const std::string& file = state.range(0) ? files.turned : files.upright;
  JpegDecoding how;
  how.shrink = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Picture picture;
    if (!read_jpeg(file.c_str(), how, &picture, nullptr)) {
      state.SkipWithError("the photo could not be decoded");
      break;
    }
    benchmark::DoNotOptimize(picture.pixels.get());
  }
  report_pixels(state);
}

// Argument: the averaging factor. Each run shrinks a fresh copy, since the
// shrink replaces the picture it is given.
void average_blocks(benchmark::State& state) {
  Picture scene;
  if (!allocate_picture(kWidth, kHeight, 3, &scene, nullptr)) {
    state.SkipWithError("out of memory");
    return;
  }
  draw_sample_scene(kWidth, kHeight, scene.pixels.get());
  const int factor = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Picture picture;
    allocate_picture(kWidth, kHeight, 3, &picture, nullptr);
    std::memcpy(picture.pixels.get(), scene.pixels.get(), scene.size_bytes());
    state.ResumeTiming();
    shrink_picture(&picture, factor, nullptr);
    benchmark::DoNotOptimize(picture.pixels.get());
  }
  report_pixels(state);
}

BENCHMARK(decode_photo)
    ->ArgNames({"turned", "shrink"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(average_blocks)->ArgName("factor")->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
