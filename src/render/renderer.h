// The relief renderer: shades every interior pixel of relief_image from the
// height map's slopes and the light position, through the palette.
#pragma once

void render_relief();            // the renderer used for frames
void render_relief_reference();  // the plain per-pixel loop, kept as the reference

// A box of picture pixels, columns x0..x1 and rows y0..y1 counted from the
// bottom-left, both ends included; empty when x0 > x1 or y0 > y1.
struct PixelBox {
  int x0, y0, x1, y1;
};

// Shades only the pixels of box that render_relief shades, writing exactly
// the bytes render_relief would write there; every other byte of
// relief_image stays as it is.
void render_relief_box(const PixelBox& box);

// The reference loop over the pixels of box, which must lie within the
// shaded rows and the picture's columns.
void render_relief_reference_box(const PixelBox& box);

// In light-map mode, the pixels whose relief can depend on a light at
// (light_x, light_y) with the current light table, palette and glass factor:
// every shaded pixel outside the box takes the dark colour of the table's rim
// (blended with its source pixel). Clipped to the picture; may be empty.
PixelBox relief_light_reach(int light_x, int light_y);

// The kernels behind render_relief. Every one writes exactly the bytes of the
// reference loop; they differ only in the processor instructions they use.
constexpr int kRenderKernelAuto = 0;      // the fastest one this processor runs
constexpr int kRenderKernelPortable = 1;  // plain C++, any processor
constexpr int kRenderKernelAvx2 = 2;      // x86-64 with AVX2
constexpr int kRenderKernelAvx512 = 3;    // x86-64 with AVX-512 F, BW, VL and VBMI
constexpr int kRenderKernelCount = 3;     // rows of kRenderKernels

struct ReliefFrame;  // what a kernel is handed: render/kernels/render_kernels.h

struct RenderKernel {
  const char* name;      // "avx512", "avx2", "portable"
  int id;                // one of the kRenderKernel* constants
  const char* needs[5];  // instruction sets the processor must report, up to a null
  int block;             // pixels it shades at once; a narrower box goes down the table
  int built;             // 0 when this build has no code for it (another processor family)
  void (*shade)(const ReliefFrame& frame);  // null when not built
};

// Fastest first: frames use the first row that was built and that this
// processor runs, chosen once when the program starts.
extern const RenderKernel kRenderKernels[kRenderKernelCount];

// 1 when this build and processor run the kernel; otherwise 0, and *missing
// names what is missing: "a build for this processor family" or an
// instruction set the processor lacks.
int render_kernel_runs_here(const RenderKernel& kernel, const char** missing);

// Makes render_relief use the given kernel. Returns 1, or 0 when this
// processor (or this build) can't run it, leaving the choice as it was.
int select_render_kernel(int kernel);
int render_kernel_in_use();  // one of the constants above, never kRenderKernelAuto
