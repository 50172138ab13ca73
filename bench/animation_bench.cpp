// embossa-anim-bench: one frame of an animated WebP of the 1920 x 1080
// sample picture, rendered and handed to the encoder, lossless and lossy,
// with the light moving round a circle as embossa-render --circle moves it.
// The time is per frame; bytes_per_frame is the finished file's share.
//
// Run it from the source folder, where the palettes are.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/rgb_image.h"
#include "imageio/jpeg_io.h"
#include "imageio/light_path.h"
#include "imageio/webp_animation.h"
#include "render/renderer.h"
#include "sample_scene.h"
#include "startup/startup.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 60;  // one circle, and the frames each run encodes

// The sample picture and its relief, prepared as embossa-render prepares them.
struct Sample {
  PreparedPicture picture;
  Picture relief;
};

Sample sample;

// The sample picture, written as the JPEG embossa-render would read and
// prepared as it prepares it.
int prepare_sample(const std::string& folder) {
  Picture scene;
  if (!allocate_picture(kWidth, kHeight, 3, &scene, nullptr)) return -1;
  draw_sample_scene(kWidth, kHeight, scene.pixels.get());
  const std::string picture = folder + "/sample.jpg";
  if (!write_jpeg(picture.c_str(), scene, 90, nullptr)) return -1;
  int cursor = 0;
  return start_picture("embossa-anim-bench", picture.c_str(), PictureOptions{}, stdout, &sample.picture,
                       &sample.relief, &cursor);
}

void encode_frames(benchmark::State& state, int quality, const std::string& folder) {
  LightPath path;
  circle_light_path({kWidth / 2, kHeight / 2}, 400, kFrames, &path);
  const std::string out = folder + "/bench.webp";
  WebpAnimationSettings settings;
  settings.quality = quality;
  WebpAnimation* animation = nullptr;
  if (!open_webp_animation(kWidth, kHeight, settings, &animation, nullptr)) {
    state.SkipWithError("the encoder could not be set up");
    return;
  }
  const ReliefScene scene = relief_scene(sample.picture);
  Shading shading;
  shading.window_height = kHeight;
  int frame = 0;
  for (auto _ : state) {
    shading.light_x = path.points[frame % kFrames].x;
    shading.light_y = path.points[frame % kFrames].y;
    render_relief(scene, shading, sample.relief.pixels.get());
    add_webp_frame(animation, sample.relief, webp_frame_timestamp(frame, 30), nullptr);
    ++frame;
  }
  struct stat info;
  if (finish_webp_animation(animation, out.c_str(), 1, webp_frame_timestamp(frame, 30),
                            nullptr) &&
      stat(out.c_str(), &info) == 0)
    state.counters["bytes_per_frame"] = static_cast<double>(info.st_size) / frame;
  std::remove(out.c_str());
  free_light_path(&path);
}

}  // namespace

int main(int argc, char** argv) {
  char folder[] = "/tmp/embossa-anim-bench-XXXXXX";
  if (!mkdtemp(folder) || prepare_sample(folder) != 0) {
    std::fprintf(stderr, "embossa-anim-bench: could not prepare the sample picture\n");
    return 1;
  }
  const std::string where = folder;
  benchmark::RegisterBenchmark("webp_frame_lossless_1080p", encode_frames, -1, where)
      ->Iterations(kFrames)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("webp_frame_lossy90_1080p", encode_frames, 90, where)
      ->Iterations(kFrames)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove((where + "/sample.jpg").c_str());
  rmdir(folder);
  return 0;
}
