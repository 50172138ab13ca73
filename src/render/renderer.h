// The relief renderer: shades every interior pixel of relief_image from the
// height map's slopes and the light position, through the palette.
#pragma once

void render_relief();            // the renderer used for frames
void render_relief_reference();  // the plain per-pixel loop, kept as the reference

// The kernels behind render_relief. Every one writes exactly the bytes of the
// reference loop; they differ only in the processor instructions they use.
constexpr int kRenderKernelAuto = 0;      // the fastest one this processor runs
constexpr int kRenderKernelPortable = 1;  // plain C++, any processor
constexpr int kRenderKernelAvx2 = 2;      // x86-64 with AVX2
constexpr int kRenderKernelAvx512 = 3;    // x86-64 with AVX-512 F, BW, VL and VBMI

// Makes render_relief use the given kernel. Returns 1, or 0 when this
// processor (or this build) can't run it, leaving the choice as it was. The
// first frame chooses kRenderKernelAuto if nothing was chosen before.
int select_render_kernel(int kernel);
int render_kernel_in_use();  // one of the constants above, never kRenderKernelAuto
