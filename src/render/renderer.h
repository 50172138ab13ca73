// The relief renderer: shades every interior pixel of a relief from the
// height map's slopes and the light position, through the palette. It reads
// only what it is handed, so any thread may call it.
#pragma once

#include <cstdint>

#include "render/height_map.h"
#include "render/kernels/kernel_table.h"
#include "render/maps.h"
#include "render/palette.h"
#include "render/relief_inputs.h"

// A prepared picture and its tables, owned: what start-up builds for both
// programs. The palette changes while viewing; the rest stays as built.
struct PreparedPicture {
  Picture source;           // RGB, as shown
  HeightMap heights;        // of source
  LightTable light_table;
  Palette palette{};
  int shrink_factor = 1;    // shown at 1/shrink_factor of the picture's full size
  int full_width = 0;       // the upright picture before any shrinking
  int full_height = 0;
  // A sprite's alpha, one byte a pixel of source, bottom row first; null
  // for an opaque picture. Kept only when the maps ask for it, and then
  // source holds the sprite's colours as stored, not laid over black.
  OwnedBlock<std::uint8_t> alpha;
  // The normal map of heights (make_map's, at its defaults), 3 bytes a
  // pixel, rows unpadded; null unless asked for: normal-lit mode lights it.
  OwnedBlock<std::uint8_t> normals;
};

ReliefScene relief_scene(const PreparedPicture& picture);
// The picture's height map and alpha, for its maps.
MapSource map_source(const PreparedPicture& picture);

// Shades every shaded pixel of relief (the scene's size, RgbImage layout).
void render_relief(const ReliefScene& scene, const Shading& shading, std::uint8_t* relief);

// Shades only the pixels of box that render_relief shades, writing exactly
// the bytes render_relief would write there; every other byte stays.
void render_relief_box(const ReliefScene& scene, const Shading& shading, const PixelBox& box,
                       std::uint8_t* relief);

// In light-map mode, the pixels whose relief can depend on a light at the
// shading's position with the scene's light table and palette and the glass
// factor: every shaded pixel outside the box takes the dark colour of the
// table's rim (blended with its source pixel). Clipped to the picture; may
// be empty.
PixelBox relief_light_reach(const ReliefScene& scene, const Shading& shading);

// 1 when this build and processor run the kernel; otherwise 0, and *missing
// names what is missing: "a build for this processor family" or an
// instruction set the processor lacks.
int render_kernel_runs_here(const RenderKernel& kernel, const char** missing);

// Makes render_relief use the given kernel. Returns 1, or 0 when this
// processor (or this build) can't run it, leaving the choice as it was.
// Called before any thread renders.
int select_render_kernel(int kernel);
int render_kernel_in_use();  // one of the kRenderKernel* constants, never Auto

// The environment variable that picks a kernel by name, so that a user can
// reproduce a fault of one kernel: EMBOSSA_KERNEL=portable|avx2|avx512|wasm128.
constexpr const char* kKernelVariable = "EMBOSSA_KERNEL";
// Selects the kernel the variable names, when it is set. Returns true, or
// false with the reason (an unknown name, or one this processor can't run,
// and the kernels it does run).
bool select_kernel_from_environment(Failure* why);
