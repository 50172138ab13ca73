// embossa-render -o DIR: every INPUT rendered into one folder, each output
// named after its input, by worker threads side by side; a failing input is
// reported and the others go on.
#pragma once

#include <string>
#include <vector>

#include "imageio/writers.h"
#include "render/maps.h"
#include "render/renderer.h"
#include "startup/prepare.h"

// The shading the command line asks for, less what depends on the size of
// a picture, so that one plan serves every input.
struct ShadingPlan {
  Shading shading;             // the light, mode, glass, transparency and window height
  int light_at_centre = 1;     // 1: the light at the picture's centre, not shading's
  int window_of_picture = 1;   // 1: a window as high as the picture, not shading's
};

// The shading of the plan for a picture of width x height.
Shading plan_shading(const ShadingPlan& plan, int width, int height);

// What every input is rendered with, and where it goes.
struct BatchOptions {
  const char* folder = nullptr;           // -o DIR; made when it doesn't exist
  const PictureFormat* format = nullptr;  // --format: the writer and the outputs' extension
  int jobs = 0;                           // -j, within kJobsRange; 0: one per core
  int overwrite = 0;                      // --overwrite: outputs that exist are replaced
  int quiet = 0;                          // --quiet: no status lines, no progress
  int quality = 0;                        // --quality, for JPEG outputs
  int source = 0;                         // --source: the decoded picture, not a relief
  int palette = -1;                       // the palette file's index; -1: the cycle's first
  PictureOptions picture;                 // how each input is read and fitted
  ShadingPlan shading;
  int maps = 0;               // --map: a bit (1 << MapKind) each; 0: the relief
  MapSettings map_settings;   // how the maps are made
  std::string map_suffixes[kMapKindCount];  // added to each map's name: "_n", "_h", "_ao"
};

// Renders every input into options.folder (with maps, a PNG file of each
// map asked for, its suffix added to the name), each written under a temporary
// name and renamed when complete, never over a file that exists without
// --overwrite. Says on standard error, in input order, each input's status
// line, warnings and failure ("embossa-render: FILE: reason"), with a
// progress line on a terminal. Returns the exit status: 0 when every output
// was written; 1 when any input failed or the folder can't be made; 2,
// before any work, when an input names no file or two inputs would give
// the same output.
int render_batch(const BatchOptions& options, const std::vector<const char*>& inputs);
