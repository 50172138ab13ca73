// The relief renderer: shades every interior pixel of a relief from the
// height map's slopes and the light position, through the palette. It reads
// only what it is handed, so any thread may call it.
#pragma once

#include <cstdint>

#include "base/settings.h"
#include "render/height_map.h"
#include "render/kernels/kernel_table.h"
#include "render/palette.h"

// Everything a relief's bytes depend on besides the picture and its tables.
struct Shading {
  int light_x = 0;        // window pixels from the left edge
  int light_y = 0;        // window pixels up from the bottom edge
  int window_height = 0;  // rows above the window are never shaded
  int light_map = 1;      // 1 light-map mode, 0 damping mode
  int glass = kGlassOff;  // kGlassOff or kGlassOn: the forward neighbour's weight
  int damping = kDampingRange.start;            // damping mode's slope offset
  int transparency = kTransparencyRange.start;  // percent of the source mixed in
  int light_size = kLightSizeRange.start;       // kLightSizeRange: the reach times 2^light_size
};

// The light table's index along one axis for a pixel `distance` pixels from
// the light: the distance divided by the light's size, rounded down, so that
// size 0 is the distance itself.
inline long long scaled_distance(long long distance, int light_size) {
  if (light_size >= 0) {
    const long long size = 1LL << light_size;
    return distance >= 0 ? distance / size : -((-distance + size - 1) / size);
  }
  return distance * (1LL << -light_size);
}

bool operator==(const Shading& a, const Shading& b);
inline bool operator!=(const Shading& a, const Shading& b) { return !(a == b); }

// What a relief is made from, borrowed from its owner: the source picture,
// its height map, the light table and the palette. The relief written has
// the source's size and layout.
struct ReliefScene {
  const std::uint8_t* source = nullptr;       // RgbImage, width x height
  const std::uint8_t* heights = nullptr;      // width * height bytes
  const std::int32_t* light_table = nullptr;  // kLightTableSide squared entries
  const std::uint8_t* palette = nullptr;      // 3 * kPaletteEntries bytes
  int width = 0;
  int height = 0;
};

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
};

ReliefScene relief_scene(const PreparedPicture& picture);

// The last row shaded: the picture's top row and the one below it are never
// shaded, nor rows above the window.
int last_shaded_row(int picture_height, int window_height);

// A box of picture pixels, columns x0..x1 and rows y0..y1 counted from the
// bottom-left, both ends included; empty when x0 > x1 or y0 > y1.
struct PixelBox {
  int x0, y0, x1, y1;
};

// Shades every shaded pixel of relief (the scene's size, RgbImage layout).
void render_relief(const ReliefScene& scene, const Shading& shading, std::uint8_t* relief);
// The plain per-pixel loop, kept as the reference.
void render_relief_reference(const ReliefScene& scene, const Shading& shading,
                             std::uint8_t* relief);

// Shades only the pixels of box that render_relief shades, writing exactly
// the bytes render_relief would write there; every other byte stays.
void render_relief_box(const ReliefScene& scene, const Shading& shading, const PixelBox& box,
                       std::uint8_t* relief);

// The reference loop over the pixels of box, which must lie within the
// shaded rows and the picture's columns.
void render_relief_reference_box(const ReliefScene& scene, const Shading& shading,
                                 const PixelBox& box, std::uint8_t* relief);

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
// reproduce a fault of one kernel: EMBOSSA_KERNEL=portable|avx2|avx512.
constexpr const char* kKernelVariable = "EMBOSSA_KERNEL";
// Selects the kernel the variable names, when it is set. Returns true, or
// false with the reason (an unknown name, or one this processor can't run,
// and the kernels it does run).
bool select_kernel_from_environment(Failure* why);
