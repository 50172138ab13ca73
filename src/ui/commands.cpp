// The commands that the keys and the pop-up menus share. Each changes the
// s state and acknowledges itself in the overlay; a bounded setting
// still shows its unchanged value when the bound stops it.
#include "ui/commands.h"

#include <cstdio>
#include <cstdlib>

#include "base/failure.h"
#include "imageio/capture.h"
#include "imageio/png_io.h"
#include "render/frame_pipeline.h"
#include "render/maps.h"
#include "render/palette.h"
#include "startup/startup.h"
#include "ui/messages.h"
#include "ui/recording.h"

static const char info_format[] =
    "          Dimension(in pixels):: Source: %d*%d, Window: %d*%d, Monitor: %d*%d";
const char about_banner[] =
    "          Embossa - photographs lit as reliefs, live, at full resolution.";
const char help_text[] =
    "          Online Help not available. Sorry. Please read the documentation "
    "accompanying the source distribution. R starts and stops recording a drag.";

const OnOffTexts persistence_key_texts = {"Image persists", "Image does not persist"};
const OnOffTexts persistence_menu_texts = {"Image persistance on", "Image persistance off"};
static const OnOffTexts kFullScreenTexts = {"Full Screen turned ON", "Full Screen turned OFF"};
static const OnOffTexts kGlassTexts = {"Glassy mode ON", "Glassy mode OFF"};
static const OnOffTexts kLightMapTexts = {"Light map enabled", "Light map disabled"};
static const OnOffTexts kNormalLitTexts = {"Normal-lit mode ON", "Normal-lit mode OFF"};
static const OnOffTexts kWhiteLightTexts = {"White light", "Light through the palette"};

// The files of saved maps, by MapKind, after "capture" and the number.
static const char* const kMapFileEndings[kMapKindCount] = {"_n.png", "_h.png", "_ao.png"};


// What choosing each capture format says, by CaptureFormat.
static const char* const kFormatChosenTexts[kCaptureFormatCount] = {
    "Output format is JPEG",
    "Output format is BMP",
    "Output format is PNG",
};

// Long enough for every formatted acknowledgement.
constexpr std::size_t kLineMax = 128;

static void show_on_off(ViewerState& s, const OnOffTexts& texts, int now_on) {
  show_message(s, now_on ? texts.turned_on : texts.turned_off);
}

void format_info(const ViewerState& s, char* out, std::size_t size) {
  std::snprintf(out, size, info_format, picture_width(s), picture_height(s),
                s.window_width, s.window_height, s.toolkit->screen_width(),
                s.toolkit->screen_height());
}

// Where the window shows the whole picture at the level it opened at, a
// capture holds the relief the frames left, as it always has. Where it
// shows part of it, the frames shaded only that part, so the whole level is
// rendered for the capture, lit from where the light is: at another level
// every row shaded.
static bool relief_to_capture(const ViewerState& s, Picture* rendered, const Picture** relief,
                              Failure* why) {
  *relief = &s.relief;
  const int opening = s.picture.shrink_factor == s.opening_shrink &&
                      s.view_magnify == 1;
  const PixelBox shown = visible_level_box(s);
  const int whole = shown.x0 == 0 && shown.y0 == 0 && shown.x1 == picture_width(s) - 1 &&
                    shown.y1 == picture_height(s) - 1;
  if (opening && whole) return true;
  if (!allocate_picture(picture_width(s), picture_height(s), 3, rendered, why, true))
    return false;
  Shading shading = frame_inputs(s).shading;
  if (!opening) shading.window_height = picture_height(s);
  render_relief(relief_scene(s.picture), shading, rendered->pixels.get());
  *relief = rendered;
  return true;
}

// A failed write is never announced as a capture: it says why, as a failed
// recording does, and the console keeps the reason once the overlay has gone.
void command_capture(ViewerState& s) {
  CaptureSettings settings;
  settings.format = s.capture_format;
  settings.quality = s.jpeg_quality;
  int number = 0;
  char name[kCaptureNameMax] = "capture";
  Failure why;
  char line[kCaptureNameMax + 2 * kLineMax];
  Picture rendered;
  const Picture* relief = nullptr;
  const bool written =
      relief_to_capture(s, &rendered, &relief, &why) &&
      capture_image(*relief, settings, s.output_dir.data(), &number, name, &why);
  if (written) {
    std::snprintf(line, sizeof line, "Image Captured as %s", name);
  } else {
    char reason[kLineMax];
    describe_failure(why, reason, sizeof reason);
    std::snprintf(line, sizeof line, "Capture failed: %s: %s", name, reason);
    print_failure(stderr, "embossa", name, why);
  }
  show_file_outcome(s, line, !written);
}

void command_quit(ViewerState& s) {
  finish_recordings(s);
  std::exit(0);
}

// The console report of a palette file that can't be read is the one the
// viewer has always printed, also while the window is open.
static int load_viewer_palette(ViewerState& s, int index) {
  int loaded = 0;
  return load_palette_reporting("embossa", index, &s.palette_cursor, &s.picture.palette,
                                &loaded)
             ? loaded
             : -1;
}

void command_load_palette(ViewerState& s, int index) {
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Palette loaded %d", load_viewer_palette(s, index));
  show_message(s, line);
}

void command_step_transparency(ViewerState& s, int steps) {
  s.transparency = step_setting(kTransparencyRange, s.transparency, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Tranceparency: %3.2f", s.transparency * 0.01);
  show_message(s, line);
}

void refuse_damping(ViewerState& s) {
  show_message(s, "Damping Factor can be varied only when Light Map is off");
}

void command_step_damping(ViewerState& s, int steps) {
  if (s.light_map_on) {
    refuse_damping(s);
    return;
  }
  s.damping = step_setting(kDampingRange, s.damping, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Damping Factor: %3.2f",
                s.damping / static_cast<double>(kDampingRange.high));
  show_message(s, line);
}

void command_step_quality(ViewerState& s, int steps) {
  s.jpeg_quality = step_setting(kJpegQualityRange, s.jpeg_quality, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "JPEG Quality: %d", s.jpeg_quality);
  show_message(s, line);
}

void command_set_capture_format(ViewerState& s, int format) {
  if (format < 0 || format >= kCaptureFormatCount) return;
  s.capture_format = format;
  show_message(s, kFormatChosenTexts[format]);
}

// Leaving full screen gives the window the picture's size, whatever size it
// had before.
void command_toggle_full_screen(ViewerState& s) {
  s.fullscreen = !s.fullscreen;
  if (s.fullscreen)
    s.toolkit->full_screen();
  else
    s.toolkit->reshape_window(picture_width(s), picture_height(s));
  show_on_off(s, kFullScreenTexts, s.fullscreen);
}

void command_toggle_glass(ViewerState& s) {
  s.glass_factor = s.glass_factor == kGlassOn ? kGlassOff : kGlassOn;
  show_on_off(s, kGlassTexts, s.glass_factor == kGlassOn);
}

void command_toggle_light_map(ViewerState& s) {
  s.light_map_on = !s.light_map_on;
  show_on_off(s, kLightMapTexts, s.light_map_on);
}

void command_toggle_normal_lit(ViewerState& s) {
  s.normal_lit = !s.normal_lit;
  show_on_off(s, kNormalLitTexts, s.normal_lit);
}

void command_toggle_white_light(ViewerState& s) {
  s.white_light = !s.white_light;
  show_on_off(s, kWhiteLightTexts, s.white_light);
}

void command_step_light_height(ViewerState& s, int steps) {
  s.light_height = step_setting(kLightHeightRange, s.light_height, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Light height %d", s.light_height);
  show_message(s, line);
}

// Each map made on every core and written over its claimed name; a failure
// removes the three names, so that no half set is left.
static bool write_maps(const ViewerState& s, char (*names)[kCaptureNameMax], int* failed,
                       Failure* why) {
  for (int kind = 0; kind < kMapKindCount; ++kind) {
    *failed = kind;
    SampleImage map;
    if (!make_map(static_cast<MapKind>(kind), map_source(s.picture), MapSettings{},
                  workers_for_batch(), &map, why) ||
        !write_png_samples(names[kind], map, why)) {
      for (int k = 0; k < kMapKindCount; ++k) std::remove(names[k]);
      return false;
    }
  }
  return true;
}

void command_save_maps(ViewerState& s) {
  char names[kMapKindCount][kCaptureNameMax] = {};
  int number = 0, failed = 0;
  Failure why;
  const bool written = claim_capture_names(s.output_dir.data(), kMapFileEndings, kMapKindCount,
                                           names, &number, &why) &&
                       write_maps(s, names, &failed, &why);
  // As long as the three names, so that no name is cut.
  char line[sizeof names + 2 * kLineMax];
  if (written) {
    std::snprintf(line, sizeof line, "Maps saved as %s, %s, %s", names[0],
                  kMapFileEndings[1], kMapFileEndings[2]);
  } else {
    char reason[kLineMax];
    describe_failure(why, reason, sizeof reason);
    std::snprintf(line, sizeof line, "Maps failed: %s: %s", names[failed], reason);
    print_failure(stderr, "embossa", names[failed], why);
  }
  show_file_outcome(s, line, !written);
}

void command_toggle_persistence(ViewerState& s, const OnOffTexts& texts) {
  s.persist_image = !s.persist_image;
  show_on_off(s, texts, s.persist_image);
}

void command_toggle_info(ViewerState& s) {
  char text[kTickerMax + 1];
  format_info(s, text, sizeof text);
  toggle_ticker(s, text, kTickerInfo);
}

void command_toggle_about(ViewerState& s) { toggle_ticker(s, about_banner, kTickerAbout); }

void command_toggle_help(ViewerState& s) { toggle_ticker(s, help_text, kTickerHelp); }

void restore_defaults(ViewerState& s) {
  const ViewerState start;
  s.persist_image = start.persist_image;
  s.transparency = start.transparency;
  s.damping = start.damping;
  s.light_map_on = start.light_map_on;
  s.glass_factor = start.glass_factor;
  s.capture_format = start.capture_format;
  s.light_size = start.light_size;
  s.normal_lit = start.normal_lit;
  s.light_height = start.light_height;
  s.white_light = start.white_light;
  load_viewer_palette(s, 0);
  show_message(s, "Defaults Loaded.");
}
