// The table of relief kernels, fastest first: its row type, the kernels'
// numbers and the table itself. The renderer picks from it; the tests and
// the benchmark go through it.
#pragma once

struct ReliefFrame;  // what a kernel is handed: render_kernels.h
struct LitRows;      // what it is handed in normal-lit mode: lit_walk.h

constexpr int kRenderKernelAuto = 0;      // the fastest one this processor runs
constexpr int kRenderKernelPortable = 1;  // plain C++, any processor
constexpr int kRenderKernelAvx2 = 2;      // x86-64 with AVX2
constexpr int kRenderKernelAvx512 = 3;    // x86-64 with AVX-512 F, BW, VL and VBMI
constexpr int kRenderKernelWasm128 = 4;   // WebAssembly with 128-bit SIMD
constexpr int kRenderKernelCount = 4;     // rows of kRenderKernels

struct RenderKernel {
  const char* name;      // "avx512", "avx2", "wasm128", "portable"
  int id;                // one of the kRenderKernel* constants
  const char* needs[5];  // instruction sets the processor must report, up to a null
  int block;             // pixels it shades at once; a narrower box goes down the table
  int built;             // 0 when this build has no code for it (another processor family)
  void (*shade)(const ReliefFrame& frame);  // null when not built
  void (*shade_lit)(const LitRows& rows);    // normal-lit mode; null when not built
};

// Fastest first: frames use the first row that was built and that this
// processor runs, chosen once when the program starts. Every kernel writes
// exactly the bytes of the reference loop.
extern const RenderKernel kRenderKernels[kRenderKernelCount];
