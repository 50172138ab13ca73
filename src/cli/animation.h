// embossa-render's animations: the light moves along a path (a path file, a
// line or a circle) and every frame is written, to numbered files
// (out%04d.png) or to one animated WebP (out.webp).
#pragma once

#include "base/picture.h"
#include "imageio/light_path.h"
#include "render/renderer.h"

enum LightShape { kNoShape, kLineShape, kCircleShape };

// What the command line asked for: the light path by the option setters
// below, the frame count and rate by embossa-render's own number options.
struct AnimationOptions {
  const char* path_file = nullptr;  // --path FILE
  LightShape shape = kNoShape;      // --line or --circle
  LightPoint from{}, to{};          // --line X1,Y1:X2,Y2
  LightPoint centre{};              // --circle CX,CY,R
  int radius = 0;
  int frames = 0;       // --frames N, within kFramesRange; 0 when not given
  double fps = 0;       // --fps F, within kFpsRange; 0 when not given
  int overwrite = 0;    // --overwrite: existing output files may be replaced
  int lossy = 0;        // --quality was given: a WebP is lossy at that quality
  int light_paths = 0;  // light paths given; only one may be
  int quiet = 0;        // --quiet: no progress line
};

// Option setters: each takes the option's value and returns 1, or 0 when
// the value is refused.
int set_light_path_file(const char* value, AnimationOptions* options);
int set_light_line(const char* value, AnimationOptions* options);     // X1,Y1:X2,Y2
int set_light_circle(const char* value, AnimationOptions* options);   // CX,CY,R
int set_replace_outputs(const char* value, AnimationOptions* options);

// Whether OUTPUT makes an animation: a number field or the .webp extension.
int is_animation_output(const char* output);

// Checks that the options and OUTPUT go together; returns 0, or 2 after a
// one-line message on stderr. source and light_given tell whether --source
// and --light were given.
int check_animation(const AnimationOptions& options, const char* output, int source,
                    int light_given);

// A path file read before the picture is prepared, so that the scale it
// was recorded at can decide how the picture is prepared. A failure is kept
// and reported when the animation is rendered, after the picture's own
// reports, as a path file's always was.
struct LoadedPath {
  LightPath path;
  Failure why;
  int read = 0;  // 1: path holds the file's positions
};

// Reads the path file options name, if any.
void load_path_file(const AnimationOptions& options, LoadedPath* loaded);

// Renders a path recorded at 1/shown_at of the picture at that scale: its
// full-size positions divided by it.
void scale_path_to_shown(LoadedPath* loaded);

// Renders every frame of scene into relief and writes it: shading with the
// light at each position of the path, or at shading's light alone when no
// path was given. quality is --quality's (JPEG frames, lossy WebP). Returns
// the exit status: 0, 1 when a file can't be read or written (or an output
// file exists without --overwrite), 2 for a path file with a bad line.
// loaded is the path file's, read by load_path_file.
int render_animation(const AnimationOptions& options, LoadedPath* loaded, const char* output,
                     int quality, const ReliefScene& scene, const Shading& shading,
                     Picture* relief);
