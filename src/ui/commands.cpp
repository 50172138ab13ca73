// The commands that the keys and the pop-up menus share. Each changes the
// viewer state and acknowledges itself in the overlay; a bounded setting
// still shows its unchanged value when the bound stops it.
#include "ui/commands.h"

#include <cstdio>
#include <cstdlib>

#include "base/failure.h"
#include "imageio/capture.h"
#include "render/palette.h"
#include "startup/startup.h"
#include "ui/messages.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"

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


// What choosing each capture format says, by CaptureFormat.
static const char* const kFormatChosenTexts[kCaptureFormatCount] = {
    "Output format is JPEG",
    "Output format is BMP",
    "Output format is PNG",
};

// Long enough for every formatted acknowledgement.
constexpr std::size_t kLineMax = 128;

static void show_on_off(const OnOffTexts& texts, int now_on) {
  show_message(now_on ? texts.turned_on : texts.turned_off);
}

void format_info(char* out, std::size_t size) {
  std::snprintf(out, size, info_format, picture_width(viewer), picture_height(viewer),
                viewer.window_width, viewer.window_height, tk_screen_width(),
                tk_screen_height());
}

// Where the window shows the whole picture at the level it opened at, a
// capture holds the relief the frames left, as it always has. Where it
// shows part of it, the frames shaded only that part, so the whole level is
// rendered for the capture, lit from where the light is: at another level
// every row shaded.
static bool relief_to_capture(Picture* rendered, const Picture** relief, Failure* why) {
  *relief = &viewer.relief;
  const int opening = viewer.picture.shrink_factor == viewer.opening_shrink &&
                      viewer.view_magnify == 1;
  const PixelBox shown = visible_level_box(viewer);
  const int whole = shown.x0 == 0 && shown.y0 == 0 && shown.x1 == picture_width(viewer) - 1 &&
                    shown.y1 == picture_height(viewer) - 1;
  if (opening && whole) return true;
  if (!allocate_picture(picture_width(viewer), picture_height(viewer), 3, rendered, why, true))
    return false;
  Shading shading = frame_inputs(viewer).shading;
  if (!opening) shading.window_height = picture_height(viewer);
  render_relief(relief_scene(viewer.picture), shading, rendered->pixels.get());
  *relief = rendered;
  return true;
}

// A failed write is never announced as a capture: it says why, as a failed
// recording does, and the console keeps the reason once the overlay has gone.
void command_capture() {
  CaptureSettings settings;
  settings.format = viewer.capture_format;
  settings.quality = viewer.jpeg_quality;
  int number = 0;
  char name[kCaptureNameMax] = "capture";
  Failure why;
  char line[kCaptureNameMax + 2 * kLineMax];
  Picture rendered;
  const Picture* relief = nullptr;
  const bool written =
      relief_to_capture(&rendered, &relief, &why) &&
      capture_image(*relief, settings, viewer.output_dir.data(), &number, name, &why);
  if (written) {
    std::snprintf(line, sizeof line, "Image Captured as %s", name);
  } else {
    char reason[kLineMax];
    describe_failure(why, reason, sizeof reason);
    std::snprintf(line, sizeof line, "Capture failed: %s: %s", name, reason);
    print_failure(stderr, "embossa", name, why);
  }
  show_file_outcome(line, !written);
}

void command_quit() { std::exit(0); }

// The console report of a palette file that can't be read is the one the
// viewer has always printed, also while the window is open.
static int load_viewer_palette(int index) {
  int loaded = 0;
  return load_palette_reporting("embossa", index, &viewer.palette_cursor,
                                &viewer.picture.palette, &loaded)
             ? loaded
             : -1;
}

void command_load_palette(int index) {
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Palette loaded %d", load_viewer_palette(index));
  show_message(line);
}

void command_step_transparency(int steps) {
  viewer.transparency = step_setting(kTransparencyRange, viewer.transparency, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Tranceparency: %3.2f", viewer.transparency * 0.01);
  show_message(line);
}

void refuse_damping() { show_message("Damping Factor can be varied only when Light Map is off"); }

void command_step_damping(int steps) {
  if (viewer.light_map_on) {
    refuse_damping();
    return;
  }
  viewer.damping = step_setting(kDampingRange, viewer.damping, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "Damping Factor: %3.2f",
                viewer.damping / static_cast<double>(kDampingRange.high));
  show_message(line);
}

void command_step_quality(int steps) {
  viewer.jpeg_quality = step_setting(kJpegQualityRange, viewer.jpeg_quality, steps);
  char line[kLineMax];
  std::snprintf(line, sizeof line, "JPEG Quality: %d", viewer.jpeg_quality);
  show_message(line);
}

void command_set_capture_format(int format) {
  if (format < 0 || format >= kCaptureFormatCount) return;
  viewer.capture_format = format;
  show_message(kFormatChosenTexts[format]);
}

// Leaving full screen gives the window the picture's size, whatever size it
// had before.
void command_toggle_full_screen() {
  viewer.fullscreen = !viewer.fullscreen;
  if (viewer.fullscreen)
    tk_full_screen();
  else
    tk_reshape_window(picture_width(viewer), picture_height(viewer));
  show_on_off(kFullScreenTexts, viewer.fullscreen);
}

void command_toggle_glass() {
  viewer.glass_factor = viewer.glass_factor == kGlassOn ? kGlassOff : kGlassOn;
  show_on_off(kGlassTexts, viewer.glass_factor == kGlassOn);
}

void command_toggle_light_map() {
  viewer.light_map_on = !viewer.light_map_on;
  show_on_off(kLightMapTexts, viewer.light_map_on);
}

void command_toggle_persistence(const OnOffTexts& texts) {
  viewer.persist_image = !viewer.persist_image;
  show_on_off(texts, viewer.persist_image);
}

void command_toggle_info() {
  char text[kTickerMax + 1];
  format_info(text, sizeof text);
  toggle_ticker(text, kTickerInfo);
}

void command_toggle_about() { toggle_ticker(about_banner, kTickerAbout); }

void command_toggle_help() { toggle_ticker(help_text, kTickerHelp); }

void restore_defaults() {
  const ViewerState start;
  viewer.persist_image = start.persist_image;
  viewer.transparency = start.transparency;
  viewer.damping = start.damping;
  viewer.light_map_on = start.light_map_on;
  viewer.glass_factor = start.glass_factor;
  viewer.capture_format = start.capture_format;
  viewer.light_size = start.light_size;
  load_viewer_palette(0);
  show_message("Defaults Loaded.");
}
