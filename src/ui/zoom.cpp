// Zoom levels, the view and the thread that prepares levels. The level
// shown is the state's picture; the opening level and full size, once
// prepared, are kept beside it so that Home and End switch at once, and so
// is any level whose pixels a recording being saved still reads. A level is
// switched in whole: picture, relief and the display's textures.
#include "ui/zoom.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "base/threads.h"
#include "ui/messages.h"
#include "ui/recording.h"

static const int kMagnifications[] = {2, 4, 8};

// How often a level being prepared is looked at.
constexpr unsigned kLoadPollMs = 50;

void zoom_name(const ViewerState& s, char* text, int size) {
  if (s.picture.shrink_factor > 1)
    std::snprintf(text, size, "1:%d", s.picture.shrink_factor);
  else
    std::snprintf(text, size, "%d:1", s.view_magnify);
}

// Every level, outermost first: the opening shrink and each shrink between
// it and full size, full size, then the magnifications.
static std::vector<ZoomLevel> zoom_levels(const ViewerState& s) {
  std::vector<ZoomLevel> levels;
  for (int k = s.opening_shrink; k > 1; --k) levels.push_back({k, 1});
  levels.push_back({1, 1});
  for (int m : kMagnifications) levels.push_back({1, m});
  return levels;
}

static int level_index(const std::vector<ZoomLevel>& levels, const ZoomLevel& level) {
  for (std::size_t i = 0; i < levels.size(); ++i)
    if (levels[i].shrink == level.shrink && levels[i].magnify == level.magnify)
      return static_cast<int>(i);
  return 0;
}

static ZoomLevel shown_level(const ViewerState& s) {
  return {s.picture.shrink_factor, s.view_magnify};
}

// The first view coordinate that keeps the window inside the picture along
// one side: the level's side, the window's, and the magnification.
static int clamp_view(int view, int level_side, int window_side, int magnify) {
  const int shown = (window_side + magnify - 1) / magnify;
  const int most = level_side - shown;
  if (most <= 0) return 0;
  return view < 0 ? 0 : view > most ? most : view;
}

void keep_view_inside(ViewerState& s) {
  s.view_x = clamp_view(s.view_x, picture_width(s), s.window_width, s.view_magnify);
  s.view_y = clamp_view(s.view_y, picture_height(s), s.window_height, s.view_magnify);
}

// A picture's point in full-size pixels.
struct FullPoint {
  double x = 0, y = 0;
};

// The full-size point at the centre of window pixel (x, y).
static FullPoint full_point(const ViewerState& s, int x, int y) {
  const double k = s.picture.shrink_factor, m = s.view_magnify;
  return {(s.view_x + (x + 0.5) / m) * k, (s.view_y + (y + 0.5) / m) * k};
}

// Puts the full-size point under window pixel (x, y) at the level shown.
static void place_view(ViewerState& s, int x, int y, FullPoint full) {
  const double k = s.picture.shrink_factor, m = s.view_magnify;
  s.view_x = static_cast<int>(std::lround(full.x / k - (x + 0.5) / m));
  s.view_y = static_cast<int>(std::lround(full.y / k - (y + 0.5) / m));
  keep_view_inside(s);
}

static void say_zoom(ViewerState& s) {
  char name[16];
  zoom_name(s, name, sizeof name);
  char line[32];
  std::snprintf(line, sizeof line, "Zoom %s", name);
  show_message(s, line);
  s.toolkit->post_redisplay();
}

// Whether a prepared picture must stay: the opening level and full size
// are kept for Home and End, and a recording being saved may read any.
static bool worth_keeping(const ViewerState& s, const PreparedPicture& picture) {
  return picture.shrink_factor == s.opening_shrink || picture.shrink_factor == 1 ||
         recordings_saving(s) > 0;
}

static std::unique_ptr<PreparedPicture> take_kept(ZoomMemory& zoom, int shrink) {
  for (auto it = zoom.kept.begin(); it != zoom.kept.end(); ++it) {
    if ((*it)->shrink_factor != shrink) continue;
    std::unique_ptr<PreparedPicture> found = std::move(*it);
    zoom.kept.erase(it);
    return found;
  }
  return nullptr;
}

// Shows a prepared level in place of the one shown, magnified, with the
// full-size point kept under (x, y). False with the reason when there is
// no memory for its relief; the level is kept then.
static bool switch_level(ViewerState& s, std::unique_ptr<PreparedPicture> next, int magnify,
                         int x, int y, FullPoint full, Failure* why) {
  Picture relief;
  if (!allocate_picture(next->source.width, next->source.height, 3, &relief, why, true)) {
    s.zoom.kept.push_back(std::move(next));
    return false;
  }
  next->palette = s.picture.palette;
  auto shown = std::make_unique<PreparedPicture>(std::move(s.picture));
  if (worth_keeping(s, *shown)) s.zoom.kept.push_back(std::move(shown));
  s.picture = std::move(*next);
  s.relief = std::move(relief);
  s.view_magnify = magnify;
  ++s.picture_serial;
  place_view(s, x, y, full);
  return true;
}

static void say_failed(ViewerState& s, const Failure& why) {
  char reason[256];
  describe_failure(why, reason, sizeof reason);
  char line[320];
  std::snprintf(line, sizeof line, "Zoom failed: %s", reason);
  show_message(s, line);
}

// The level's own thread, which gets the source and options as values: the
// path read again, or the picture decoded elsewhere. Priority below the
// window's, so that a drag stays live while a level is prepared.
static void prepare_level(LevelLoad* load, std::string path,
                          std::shared_ptr<const Picture> decoded, PictureOptions options) {
#ifndef __EMSCRIPTEN__
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
  options.ask_screen = nullptr;
  options.shrink = load->shrink;
  load->ok = decoded ? prepare_decoded_picture(*decoded, options, &load->picture, &load->why)
                     : prepare_picture(path.c_str(), options, &load->picture, &load->why);
  load->done = 1;
}

static void start_loading(ViewerState& s, int shrink) {
  ZoomMemory& zoom = s.zoom;
  if (zoom.loading || (zoom.source_path.empty() && !zoom.source_picture)) return;
  zoom.loading = std::make_unique<LevelLoad>();
  zoom.loading->shrink = shrink;
  // A build without threads prepares the level at once, on the drawing
  // thread.
  if (kThreadsRun)
    zoom.loading->thread = std::thread(prepare_level, zoom.loading.get(), zoom.source_path,
                                       zoom.source_picture, zoom.source_options);
  else
    prepare_level(zoom.loading.get(), zoom.source_path, zoom.source_picture,
                  zoom.source_options);
  if (zoom.polling) return;
  zoom.polling = 1;
  s.toolkit->start_timer(kLoadPollMs, kTimerZoom, 0);
}

static bool is_prepared(const ViewerState& s, int shrink) {
  if (s.picture.shrink_factor == shrink) return true;
  for (const auto& p : s.zoom.kept)
    if (p->shrink_factor == shrink) return true;
  return false;
}

static void say_loading(ViewerState& s, int shrink) {
  char line[64];
  if (shrink == 1)
    std::snprintf(line, sizeof line, "Loading full size...");
  else
    std::snprintf(line, sizeof line, "Loading 1:%d...", shrink);
  show_message(s, line);
}

// Goes to level at once where it is prepared, else asks for it and says
// that it comes.
static void go_to_level(ViewerState& s, const ZoomLevel& level, int x, int y) {
  // A recording holds the view it started with.
  if (s.recording) {
    show_message(s, "The zoom stays as it is while recording");
    return;
  }
  s.zoom.pending.waiting = 0;
  const FullPoint full = full_point(s, x, y);
  if (level.shrink == s.picture.shrink_factor) {
    s.view_magnify = level.magnify;
    place_view(s, x, y, full);
    return say_zoom(s);
  }
  if (std::unique_ptr<PreparedPicture> next = take_kept(s.zoom, level.shrink)) {
    Failure why;
    if (!switch_level(s, std::move(next), level.magnify, x, y, full, &why))
      return say_failed(s, why);
    return say_zoom(s);
  }
  s.zoom.pending = {1, level, x, y, full.x, full.y};
  start_loading(s, level.shrink);
  say_loading(s, level.shrink);
}

// Takes in a finished level; a zoom waiting for it goes on, and one waiting
// for another level starts that level.
static void take_loaded(ViewerState& s) {
  ZoomMemory& zoom = s.zoom;
  if (zoom.loading->thread.joinable()) zoom.loading->thread.join();
  std::unique_ptr<LevelLoad> load = std::move(zoom.loading);
  PendingZoom& pending = zoom.pending;
  if (!load->ok) {
    if (pending.waiting && pending.level.shrink == load->shrink) {
      pending.waiting = 0;
      say_failed(s, load->why);
    }
    return;
  }
  if (!is_prepared(s, load->shrink))
    zoom.kept.push_back(std::make_unique<PreparedPicture>(std::move(load->picture)));
  if (!pending.waiting) return;
  if (!is_prepared(s, pending.level.shrink)) return start_loading(s, pending.level.shrink);
  pending.waiting = 0;
  if (s.recording) return;
  std::unique_ptr<PreparedPicture> next = take_kept(zoom, pending.level.shrink);
  if (!next) return;
  Failure why;
  // The point stays where it was asked to stay, whatever the view did since.
  if (!switch_level(s, std::move(next), pending.level.magnify, pending.x, pending.y,
                    {pending.full_x, pending.full_y}, &why))
    return say_failed(s, why);
  say_zoom(s);
}

void on_zoom_timer(ViewerState& s) {
  ZoomMemory& zoom = s.zoom;
  zoom.polling = 0;
  if (zoom.loading && zoom.loading->done) take_loaded(s);
  if (!zoom.loading) return;
  zoom.polling = 1;
  s.toolkit->start_timer(kLoadPollMs, kTimerZoom, 0);
}

void start_zoom(ViewerState& s, const char* path, const PictureOptions& options) {
  s.zoom.source_path = path;
  s.zoom.source_picture.reset();
  s.zoom.source_options = options;
  s.opening_shrink = s.picture.shrink_factor;
}

void start_zoom_decoded(ViewerState& s, std::shared_ptr<const Picture> full,
                        const PictureOptions& options) {
  s.zoom.source_path.clear();
  s.zoom.source_picture = std::move(full);
  s.zoom.source_options = options;
  s.opening_shrink = s.picture.shrink_factor;
}

void prepare_full_size_soon(ViewerState& s) {
  if (s.opening_shrink > 1 && !is_prepared(s, 1)) start_loading(s, 1);
}

void command_zoom(ViewerState& s, int steps, int x, int y) {
  const std::vector<ZoomLevel> levels = zoom_levels(s);
  const ZoomLevel from = s.zoom.pending.waiting ? s.zoom.pending.level : shown_level(s);
  int index = level_index(levels, from) + steps;
  if (index < 0) index = 0;
  if (index > static_cast<int>(levels.size()) - 1) index = static_cast<int>(levels.size()) - 1;
  go_to_level(s, levels[index], x, y);
}

void command_actual_size(ViewerState& s, int x, int y) { go_to_level(s, {1, 1}, x, y); }

void command_opening_view(ViewerState& s) {
  go_to_level(s, {s.opening_shrink, 1}, 0, 0);
  if (shown_level(s).shrink == s.opening_shrink) {
    s.view_x = 0;
    s.view_y = 0;
  }
}

static void pan_by(ViewerState& s, int level_dx, int level_dy) {
  if (s.recording) {
    show_message(s, "The view stays as it is while recording");
    return;
  }
  s.view_x += level_dx;
  s.view_y += level_dy;
  keep_view_inside(s);
  s.toolkit->post_redisplay();
}

void command_pan_eighths(ViewerState& s, int right, int up) {
  const int m = s.view_magnify;
  pan_by(s, right * (s.window_width / 8 / m), up * (s.window_height / 8 / m));
}

// What a drag of less than a magnified pixel leaves is kept for the next.
void command_pan_pixels(ViewerState& s, int dx, int dy) {
  PointerState& p = s.pointer;
  const int m = s.view_magnify;
  p.rest_x += dx;
  p.rest_y += dy;
  const int level_dx = p.rest_x / m, level_dy = p.rest_y / m;
  p.rest_x -= level_dx * m;
  p.rest_y -= level_dy * m;
  pan_by(s, -level_dx, -level_dy);
}

void command_step_light_size(ViewerState& s, int steps) {
  s.light_size = step_setting(kLightSizeRange, s.light_size, steps);
  char line[48];
  if (s.light_size >= 0)
    std::snprintf(line, sizeof line, "Light size %d", 1 << s.light_size);
  else
    std::snprintf(line, sizeof line, "Light size 1/%d", 1 << -s.light_size);
  show_message(s, line);
  s.toolkit->post_redisplay();
}

ZoomMemory::~ZoomMemory() {
  if (loading && loading->thread.joinable()) loading->thread.join();
}
