// Zoom levels, the view and the thread that prepares levels. The level
// shown is viewer.picture; the opening level and full size, once prepared,
// are kept beside it so that Home and End switch at once, and so is any
// level whose pixels a recording being saved still reads. A level is
// switched in whole: picture, relief and the display's textures.
#include "ui/zoom.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "startup/fit.h"
#include "ui/messages.h"
#include "ui/recording.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"

// A level: the picture shrunk by shrink, each pixel shown magnify times.
struct ZoomLevel {
  int shrink = 1;
  int magnify = 1;
};

static const int kMagnifications[] = {2, 4, 8};

// How often a level being prepared is looked at.
constexpr unsigned kLoadPollMs = 50;

// A level being prepared on its own thread.
struct LevelLoad {
  int shrink = 1;
  std::thread thread;
  std::atomic<int> done{0};
  bool ok = false;
  PreparedPicture picture;
  Failure why;
};

// A zoom that waits for its level: the level, and the picture's point that
// stays under window pixel (x, y), in full-size pixels.
struct PendingZoom {
  int waiting = 0;
  ZoomLevel level;
  int x = 0, y = 0;
  double full_x = 0, full_y = 0;
};

static std::string source_path;
static PictureOptions source_options;
static std::vector<std::unique_ptr<PreparedPicture>> kept;
static std::unique_ptr<LevelLoad> loading;
static PendingZoom pending;
static int polling = 0;

void zoom_name(char* text, int size) {
  if (viewer.picture.shrink_factor > 1)
    std::snprintf(text, size, "1:%d", viewer.picture.shrink_factor);
  else
    std::snprintf(text, size, "%d:1", viewer.view_magnify);
}

// Every level, outermost first: the opening shrink and each shrink between
// it and full size, full size, then the magnifications.
static std::vector<ZoomLevel> zoom_levels() {
  std::vector<ZoomLevel> levels;
  for (int k = viewer.opening_shrink; k > 1; --k) levels.push_back({k, 1});
  levels.push_back({1, 1});
  for (int m : kMagnifications) levels.push_back({1, m});
  return levels;
}

static int level_index(const ZoomLevel& level) {
  const std::vector<ZoomLevel> levels = zoom_levels();
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].shrink == level.shrink && levels[i].magnify == level.magnify)
      return static_cast<int>(i);
  return 0;
}

static ZoomLevel shown_level() { return {viewer.picture.shrink_factor, viewer.view_magnify}; }

// The first view coordinate that keeps the window inside the picture along
// one side: the level's side, the window's, and the magnification.
static int clamp_view(int view, int level_side, int window_side, int magnify) {
  const int shown = (window_side + magnify - 1) / magnify;
  const int most = level_side - shown;
  if (most <= 0) return 0;
  return view < 0 ? 0 : view > most ? most : view;
}

void keep_view_inside() {
  viewer.view_x = clamp_view(viewer.view_x, picture_width(viewer), viewer.window_width,
                             viewer.view_magnify);
  viewer.view_y = clamp_view(viewer.view_y, picture_height(viewer), viewer.window_height,
                             viewer.view_magnify);
}

// The full-size point at the centre of window pixel (x, y).
static void full_point(int x, int y, double* full_x, double* full_y) {
  const double k = viewer.picture.shrink_factor, m = viewer.view_magnify;
  *full_x = (viewer.view_x + (x + 0.5) / m) * k;
  *full_y = (viewer.view_y + (y + 0.5) / m) * k;
}

// Puts the full-size point under window pixel (x, y) at the level shown.
static void place_view(int x, int y, double full_x, double full_y) {
  const double k = viewer.picture.shrink_factor, m = viewer.view_magnify;
  viewer.view_x = static_cast<int>(std::lround(full_x / k - (x + 0.5) / m));
  viewer.view_y = static_cast<int>(std::lround(full_y / k - (y + 0.5) / m));
  keep_view_inside();
}

static void say_zoom() {
  char name[16];
  zoom_name(name, sizeof name);
  char line[32];
  std::snprintf(line, sizeof line, "Zoom %s", name);
  show_message(line);
}

// Whether a prepared picture must stay: the opening level and full size
// are kept for Home and End, and a recording being saved may read any.
static bool worth_keeping(const PreparedPicture& picture) {
  return picture.shrink_factor == viewer.opening_shrink || picture.shrink_factor == 1 ||
         recordings_saving() > 0;
}

static std::unique_ptr<PreparedPicture> take_kept(int shrink) {
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if ((*it)->shrink_factor != shrink) continue;
    std::unique_ptr<PreparedPicture> found = std::move(*it);
    kept.erase(it);
    return found;
  }
  return nullptr;
}

// Shows a prepared level in place of the one shown, magnified, with the
// full-size point kept under (x, y). False with the reason when there is
// no memory for its relief; the level is kept then.
static bool switch_level(std::unique_ptr<PreparedPicture> next, int magnify, int x, int y,
                         double full_x, double full_y, Failure* why) {
  Picture relief;
  if (!allocate_picture(next->source.width, next->source.height, 3, &relief, why, true)) {
    kept.push_back(std::move(next));
    return false;
  }
  next->palette = viewer.picture.palette;
  auto shown = std::make_unique<PreparedPicture>(std::move(viewer.picture));
  if (worth_keeping(*shown)) kept.push_back(std::move(shown));
  viewer.picture = std::move(*next);
  viewer.relief = std::move(relief);
  viewer.view_magnify = magnify;
  ++viewer.picture_serial;
  place_view(x, y, full_x, full_y);
  return true;
}

static void say_failed(const Failure& why) {
  char reason[256];
  describe_failure(why, reason, sizeof reason);
  char line[320];
  std::snprintf(line, sizeof line, "Zoom failed: %s", reason);
  show_message(line);
}

// Thread priority below the window's, so that a drag stays live while a
// level is prepared.
static void prepare_level(LevelLoad* load) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
  PictureOptions options = source_options;
  options.ask_screen = nullptr;
  options.shrink = load->shrink;
  load->ok = prepare_picture(source_path.c_str(), options, &load->picture, &load->why);
  load->done = 1;
}

static void poll_loading(int value);

static void start_loading(int shrink) {
  if (loading || source_path.empty()) return;
  loading = std::make_unique<LevelLoad>();
  loading->shrink = shrink;
  loading->thread = std::thread(prepare_level, loading.get());
  if (!polling) {
    polling = 1;
    tk_start_timer(kLoadPollMs, poll_loading, 0);
  }
}

static bool is_prepared(int shrink) {
  if (viewer.picture.shrink_factor == shrink) return true;
  for (const auto& p : kept)
    if (p->shrink_factor == shrink) return true;
  return false;
}

// Goes to level at once where it is prepared, else asks for it and says
// that it comes.
static void go_to_level(const ZoomLevel& level, int x, int y) {
  // A recording holds the view it started with.
  if (viewer.recording) {
    show_message("The zoom stays as it is while recording");
    return;
  }
  pending.waiting = 0;
  double full_x = 0, full_y = 0;
  full_point(x, y, &full_x, &full_y);
  if (level.shrink == viewer.picture.shrink_factor) {
    viewer.view_magnify = level.magnify;
    place_view(x, y, full_x, full_y);
    say_zoom();
    tk_post_redisplay();
    return;
  }
  if (std::unique_ptr<PreparedPicture> next = take_kept(level.shrink)) {
    Failure why;
    if (!switch_level(std::move(next), level.magnify, x, y, full_x, full_y, &why))
      return say_failed(why);
    say_zoom();
    tk_post_redisplay();
    return;
  }
  pending = {1, level, x, y, full_x, full_y};
  start_loading(level.shrink);
  char line[64];
  if (level.shrink == 1)
    std::snprintf(line, sizeof line, "Loading full size...");
  else
    std::snprintf(line, sizeof line, "Loading 1:%d...", level.shrink);
  show_message(line);
}

// Takes in a finished level; a zoom waiting for it goes on, and one waiting
// for another level starts that level.
static void take_loaded() {
  loading->thread.join();
  std::unique_ptr<LevelLoad> load = std::move(loading);
  if (!load->ok) {
    if (pending.waiting && pending.level.shrink == load->shrink) {
      pending.waiting = 0;
      say_failed(load->why);
    }
    return;
  }
  if (!is_prepared(load->shrink))
    kept.push_back(std::make_unique<PreparedPicture>(std::move(load->picture)));
  if (!pending.waiting) return;
  if (!is_prepared(pending.level.shrink)) return start_loading(pending.level.shrink);
  pending.waiting = 0;
  if (viewer.recording) return;
  std::unique_ptr<PreparedPicture> next = take_kept(pending.level.shrink);
  if (!next) return;
  Failure why;
  // The point stays where it was asked to stay, whatever the view did since.
  if (!switch_level(std::move(next), pending.level.magnify, pending.x, pending.y, pending.full_x,
                    pending.full_y, &why))
    return say_failed(why);
  say_zoom();
  tk_post_redisplay();
}

static void poll_loading(int) {
  polling = 0;
  if (loading && loading->done) take_loaded();
  if (loading) {
    polling = 1;
    tk_start_timer(kLoadPollMs, poll_loading, 0);
  }
}

void start_zoom(const char* path, const PictureOptions& options) {
  static int exit_hook_set = 0;
  if (!exit_hook_set) exit_hook_set = std::atexit(stop_zoom) == 0;
  source_path = path;
  source_options = options;
  viewer.opening_shrink = viewer.picture.shrink_factor;
}

void prepare_full_size_soon() {
  if (viewer.opening_shrink > 1 && !is_prepared(1)) start_loading(1);
}

void command_zoom(int steps, int x, int y) {
  const std::vector<ZoomLevel> levels = zoom_levels();
  int index = level_index(pending.waiting ? pending.level : shown_level()) + steps;
  if (index < 0) index = 0;
  if (index > static_cast<int>(levels.size()) - 1) index = static_cast<int>(levels.size()) - 1;
  go_to_level(levels[index], x, y);
}

void command_actual_size(int x, int y) { go_to_level({1, 1}, x, y); }

void command_opening_view() {
  go_to_level({viewer.opening_shrink, 1}, 0, 0);
  if (shown_level().shrink == viewer.opening_shrink) {
    viewer.view_x = 0;
    viewer.view_y = 0;
  }
}

static void pan_by(int level_dx, int level_dy) {
  if (viewer.recording) {
    show_message("The view stays as it is while recording");
    return;
  }
  viewer.view_x += level_dx;
  viewer.view_y += level_dy;
  keep_view_inside();
  tk_post_redisplay();
}

void command_pan_eighths(int right, int up) {
  const int m = viewer.view_magnify;
  pan_by(right * (viewer.window_width / 8 / m), up * (viewer.window_height / 8 / m));
}

void command_pan_pixels(int dx, int dy) {
  // What a drag of less than a magnified pixel leaves is kept for the next.
  static int rest_x = 0, rest_y = 0;
  const int m = viewer.view_magnify;
  rest_x += dx;
  rest_y += dy;
  const int level_dx = rest_x / m, level_dy = rest_y / m;
  rest_x -= level_dx * m;
  rest_y -= level_dy * m;
  pan_by(-level_dx, -level_dy);
}

void command_step_light_size(int steps) {
  viewer.light_size = step_setting(kLightSizeRange, viewer.light_size, steps);
  char line[48];
  if (viewer.light_size >= 0)
    std::snprintf(line, sizeof line, "Light size %d", 1 << viewer.light_size);
  else
    std::snprintf(line, sizeof line, "Light size 1/%d", 1 << -viewer.light_size);
  show_message(line);
  tk_post_redisplay();
}

void stop_zoom() {
  if (loading && loading->thread.joinable()) loading->thread.join();
  loading.reset();
  kept.clear();
}
