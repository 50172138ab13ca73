// The table of relief kernels, fastest first: the one list of them.
#include "render/kernels/kernel_table.h"

#include "render/kernels/render_kernels.h"

#include <memory>

// Set by the build where it compiles the vector kernels with their flags;
// elsewhere their files hold no code and their rows say so.
#if defined(EMBOSSA_X86_KERNELS)
#define EMBOSSA_X86_CODE(shade, lit) 1, shade, lit
#else
#define EMBOSSA_X86_CODE(shade, lit) 0, nullptr, nullptr
#endif
// Set by the web build, which compiles the WebAssembly kernel with SIMD. It
// needs nothing asked at run time: a module with SIMD instructions only loads
// in an engine that has them.
#if defined(EMBOSSA_WASM_KERNEL)
#define EMBOSSA_WASM_CODE(shade, lit) 1, shade, lit
#else
#define EMBOSSA_WASM_CODE(shade, lit) 0, nullptr, nullptr
#endif

const RenderKernel kRenderKernels[kRenderKernelCount] = {
    {"avx512", kRenderKernelAvx512, {"avx512f", "avx512bw", "avx512vl", "avx512vbmi"}, 64,
     EMBOSSA_X86_CODE(render_rows_avx512, render_lit_rows_avx512)},
    {"avx2", kRenderKernelAvx2, {"avx2"}, 32,
     EMBOSSA_X86_CODE(render_rows_avx2, render_lit_rows_avx2)},
    {"wasm128", kRenderKernelWasm128, {}, 16,
     EMBOSSA_WASM_CODE(render_rows_wasm128, render_lit_rows_wasm128)},
    {"portable", kRenderKernelPortable, {}, 1, 1, render_rows_portable, render_lit_rows_portable},
};

LookupTables& thread_lookup_tables() {
  thread_local std::unique_ptr<LookupTables> tables;
  if (!tables) tables = std::make_unique<LookupTables>();
  return *tables;
}
