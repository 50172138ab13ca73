// embossa-render prepares a picture exactly as the viewer's start-up does,
// renders one relief frame with the settings given on the command line and
// writes it with the viewer's own writers; animations are cli/animation's,
// many inputs into one folder cli/batch's, the options cli/render_options'.
#include "cli/render_cli.h"

#include <cstdio>

#include "base/failure.h"
#include "cli/animation.h"
#include "cli/batch.h"
#include "cli/render_command_line.h"
#include "imageio/png_io.h"
#include "imageio/writers.h"
#include "render/frame_pipeline.h"
#include "render/renderer.h"
#include "startup/startup.h"

// The shading the options ask for, whatever the picture's size.
static ShadingPlan shading_plan(const RenderOptions& o) {
  ShadingPlan plan;
  plan.light_at_centre = o.light_x == kUnset;
  if (!plan.light_at_centre) {
    plan.shading.light_x = o.light_x;
    plan.shading.light_y = o.light_y;
  }
  plan.shading.light_map = o.damping == kUnset ? 1 : 0;
  if (o.damping != kUnset) plan.shading.damping = o.damping;
  plan.shading.glass = o.glass ? kGlassOn : kGlassOff;
  plan.shading.transparency = o.transparency;
  plan.shading.light_size = o.light_size;
  plan.shading.normal_lit = o.normal_lit;
  plan.shading.light_height = o.light_height;
  plan.shading.white_light = o.white_light;
  plan.window_of_picture = o.window_height == kUnset;
  if (!plan.window_of_picture) plan.shading.window_height = o.window_height;
  return plan;
}

static int write_result(const RenderOptions& o, const Picture& picture) {
  Failure why;
  if (format_for_name(o.output)->write(o.output, picture, o.quality, &why)) return 0;
  print_failure(stderr, kRenderProgram, o.output, why);
  return 1;
}

// The screen of --fit, as the viewer would ask its own; context is the
// FitScreen, which a batch's workers all read and none writes.
static int fit_screen(void* context, int* width, int* height) {
  const FitScreen* screen = static_cast<const FitScreen*>(context);
  *width = screen->width;
  *height = screen->height;
  return 0;
}

// How each picture is prepared; the screen is asked of o->fit, which must
// stay in place while pictures are prepared with the result.
static PictureOptions picture_options_for(RenderOptions* o) {
  PictureOptions picture_options;
  picture_options.ask_screen = o->fit.width > 0 ? fit_screen : nullptr;
  picture_options.screen_context = &o->fit;
  picture_options.shrink = o->scale;
  picture_options.keep_orientation = o->keep_orientation;
  picture_options.max_megapixels = o->max_megapixels;
  picture_options.keep_alpha = o->maps != 0;
  picture_options.normals = o->normal_lit;
  return picture_options;
}

// INPUT OUTPUT: the status line on standard error, unless --quiet.
static int render_one(RenderOptions options) {
  char path[kPathMax + 1];
  std::snprintf(path, sizeof path, "%s", options.input);
  PictureOptions picture_options = picture_options_for(&options);
  // A path the viewer recorded on a picture shown shrunk replays as it was
  // shown, unless another size is asked for.
  LoadedPath loaded;
  load_path_file(options.animation, &loaded);
  const int as_recorded = loaded.read && loaded.path.shown_at > 1 && !options.fit.width &&
                          !options.full_size && !options.scale;
  if (as_recorded) {
    picture_options.shrink = loaded.path.shown_at;
    scale_path_to_shown(&loaded);
    if (options.window_height == kUnset && loaded.path.window_height > 0)
      options.window_height = loaded.path.window_height;
  }
  PreparedPicture picture;
  Picture relief;
  int palette_cursor = 0;
  std::FILE* status = options.quiet ? nullptr : stderr;
  if (start_picture(kRenderProgram, path, picture_options, status, &picture, &relief,
                    &palette_cursor) != 0) {
    free_light_path(&loaded.path);
    return -1;
  }
  if (options.source) return write_result(options, picture.source);
  const Shading shading =
      plan_shading(shading_plan(options), picture.source.width, picture.source.height);
  if (options.palette != kUnset)
    load_palette_reporting(kRenderProgram, options.palette, &palette_cursor, &picture.palette);
  const ReliefScene scene = relief_scene(picture);
  if (is_animation_output(options.output))
    return render_animation(options.animation, &loaded, options.output, options.quality, scene,
                            shading, &relief);
  render_relief(scene, shading, relief.pixels.get());
  return write_result(options, relief);
}

// INPUT OUTPUT with --map: the one map asked for, made on every core.
static int render_map(RenderOptions options) {
  char path[kPathMax + 1];
  std::snprintf(path, sizeof path, "%s", options.input);
  PreparedPicture picture;
  Picture relief;
  int palette_cursor = 0;
  std::FILE* status = options.quiet ? nullptr : stderr;
  if (start_picture(kRenderProgram, path, picture_options_for(&options), status, &picture,
                    &relief, &palette_cursor) != 0)
    return -1;
  int kind = 0;
  while (!(options.maps >> kind & 1)) ++kind;
  SampleImage map;
  Failure why;
  if (make_map(static_cast<MapKind>(kind), map_source(picture), options.map_settings,
               workers_for_batch(), &map, &why) &&
      write_png_samples(options.output, map, &why))
    return 0;
  print_failure(stderr, kRenderProgram, options.output, why);
  return 1;
}

// -o DIR INPUT...: every input with the same options.
static int render_many(RenderOptions* o) {
  BatchOptions batch;
  batch.folder = o->output_dir;
  batch.format = o->format;
  batch.jobs = o->jobs;
  batch.overwrite = o->animation.overwrite;
  batch.quiet = o->quiet;
  batch.quality = o->quality;
  batch.source = o->source;
  batch.palette = o->palette != kUnset ? o->palette : -1;
  batch.picture = picture_options_for(o);
  batch.shading = shading_plan(*o);
  batch.maps = o->maps;
  batch.map_settings = o->map_settings;
  for (int kind = 0; kind < kMapKindCount; ++kind) batch.map_suffixes[kind] = o->map_suffixes[kind];
  return render_batch(batch, o->names);
}

int render_main(int argc, char** argv) {
  RenderOptions options;
  const int parsed = parse_render_command_line(argc, argv, &options);
  if (parsed == 1) return 0;
  if (parsed != 0) return parsed;
  if (!start_kernel(kRenderProgram) ||
      !start_budget(kRenderProgram, options.max_megapixels, &options.max_megapixels))
    return 2;
  if (options.output_dir) return render_many(&options);
  return options.maps ? render_map(options) : render_one(options);
}
