// embossa-web-bench: the relief kernels of the web build timed under node, on
// the native benchmark's 1920 x 1080 picture in each of its modes, so that
// tools/web-bench.sh can set them beside the native kernels. Each figure is
// a run of whole frames of at least half a second after one frame to warm
// up, as Google Benchmark times the native ones. Prints one line a kernel
// and mode: KERNEL MODE NS_PER_PIXEL.
//
//   node embossa-web-bench.js [KERNEL...]
//
// KERNEL is a row of the kernel table that this build runs, or "reference"
// for the plain loop; without one, every kernel this build runs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench_frame.h"
#include "render/renderer.h"
#include "render/renderer_reference.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kLeastSeconds = 0.5;
constexpr int kReference = -1;  // the plain loop, in place of a kRenderKernel* id
constexpr int kMaxKernels = kRenderKernelCount + 1;

void render_frame(const ReliefScene& scene, const Shading& shading, int kernel,
                  std::uint8_t* relief) {
  if (kernel == kReference)
    render_relief_reference(scene, shading, relief);
  else
    render_relief(scene, shading, relief);
}

// Nanoseconds a pixel for frames of the mode with the kernel selected.
double time_mode(BenchPicture& p, const BenchMode& mode, int kernel) {
  using Clock = std::chrono::steady_clock;
  const ReliefScene scene = relief_scene(p.prepared);
  const Shading shading = bench_shading(scene, mode);
  std::uint8_t* relief = p.relief.pixels.get();
  render_frame(scene, shading, kernel, relief);
  const Clock::time_point start = Clock::now();
  long long frames = 0;
  double seconds = 0;
  while (seconds < kLeastSeconds) {
    render_frame(scene, shading, kernel, relief);
    ++frames;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return seconds * 1e9 / (static_cast<double>(frames) * scene.width * scene.height);
}

// The kernel of that name, which this build must run, or the reference
// loop; -2 when there is none.
int kernel_named(const char* name) {
  if (std::strcmp(name, "reference") == 0) return kReference;
  for (const RenderKernel& kernel : kRenderKernels) {
    const char* missing = nullptr;
    if (std::strcmp(kernel.name, name) == 0 && render_kernel_runs_here(kernel, &missing))
      return kernel.id;
  }
  return -2;
}

const char* kernel_name(int id) {
  for (const RenderKernel& kernel : kRenderKernels)
    if (kernel.id == id) return kernel.name;
  return "reference";
}

}  // namespace

int main(int argc, char** argv) {
  int kernels[kMaxKernels];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const int id = kernel_named(argv[i]);
    if (id == -2) {
      std::fprintf(stderr, "embossa-web-bench: %s: no such kernel in this build\n", argv[i]);
      return 2;
    }
    if (count < kMaxKernels) kernels[count++] = id;
  }
  if (count == 0) {
    for (const RenderKernel& kernel : kRenderKernels) {
      const char* missing = nullptr;
      if (render_kernel_runs_here(kernel, &missing)) kernels[count++] = kernel.id;
    }
  }
  static BenchPicture picture;
  if (!draw_bench_picture(kWidth, kHeight, &picture)) {
    std::fprintf(stderr, "embossa-web-bench: out of memory for the pictures\n");
    return 1;
  }
  for (int k = 0; k < count; ++k) {
    if (kernels[k] != kReference && !select_render_kernel(kernels[k])) return 1;
    for (const BenchMode& mode : kBenchModes)
      std::printf("%s %s %.3f\n", kernel_name(kernels[k]), mode.name,
                  time_mode(picture, mode, kernels[k]));
    select_render_kernel(kRenderKernelAuto);
  }
  return 0;
}
