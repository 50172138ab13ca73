// The one record of the viewer: its picture and relief, window facts, zoom
// levels and view, light and drag, pointer, settings, recordings, overlay
// and ticker, keys and menus, and the toolkit it reaches. A front end
// creates one and hands it to every ui call; a test makes a fresh program
// by constructing one. The renderer, the picture files and start-up's
// picture building never see it: they take the values they need
// (frame_inputs below is the one place a frame's values are read from it).
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/picture.h"
#include "base/settings.h"
#include "render/palette.h"
#include "render/renderer.h"
#include "startup/prepare.h"
#include "ui/frame_inputs.h"
#include "ui/recording_jobs.h"
#include "ui/toolkit.h"

constexpr int kMessageMax = 512;        // overlay text buffer, zero included
constexpr int kTickerMax = 256;         // ticker text characters, zero excluded

// A zoom level: the picture shrunk by shrink, each pixel shown magnify times.
struct ZoomLevel {
  int shrink = 1;
  int magnify = 1;
};

// A level being prepared on a thread of its own.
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

// What the zoom keeps beside the level shown (ui/zoom).
struct ZoomMemory {
  std::string source_path;       // where the levels come from; empty: no file
  std::shared_ptr<const Picture> source_picture;  // or the picture decoded elsewhere; null: none
  PictureOptions source_options;  // how the picture was read
  // Prepared levels not shown: the opening level and full size for Home and
  // End, and any a recording being saved may read.
  std::vector<std::unique_ptr<PreparedPicture>> kept;
  std::unique_ptr<LevelLoad> loading;  // the level being prepared, if any
  PendingZoom pending;
  int polling = 0;  // 1 while the poll timer is armed

  ZoomMemory() = default;
  ZoomMemory(const ZoomMemory&) = delete;
  ZoomMemory& operator=(const ZoomMemory&) = delete;
  ~ZoomMemory();  // waits for a level being prepared
};

// The pointer's own memory between events (ui/pointer).
struct PointerState {
  int panning = 0;           // 1 while the middle button is held
  int pan_x = 0, pan_y = 0;  // where the pointer was last, while panning
  // What a pan of less than a magnified pixel leaves, kept for the next.
  int rest_x = 0, rest_y = 0;
};

struct ViewerState {
  // The toolkit's calls, filled by the front end before any ui call.
  const Toolkit* toolkit = nullptr;

  // The picture and its tables, built by start-up before the window opens;
  // only the palette changes afterwards (palette commands).
  PreparedPicture picture;
  Picture relief;          // RGB of the picture's size, black at start-up; the frame's advance
  int palette_cursor = 0;  // 0..8: the file the next cycling load opens

  // Window facts.
  int window_width = 0;   // client area in pixels; on_reshape
  int window_height = 0;  // client area in pixels, at least 1 after the first reshape

  // Zoom and pan. The window shows a level of the picture: the picture
  // prepared at 1/picture.shrink_factor of its full size (its own height
  // map), each of its pixels drawn as view_magnify x view_magnify window
  // pixels, the level's pixel (view_x, view_y) at the window's bottom-left.
  // The level the picture opened at is opening_shrink; picture_serial counts
  // the pictures that took the picture's place, so that the display
  // knows to make its textures again.
  int view_x = 0;
  int view_y = 0;
  int view_magnify = 1;
  int opening_shrink = 1;
  int picture_serial = 0;
  int light_size = kLightSizeRange.start;  // kLightSizeRange
  ZoomMemory zoom;  // the levels kept and prepared; ui/zoom

  // Light and drag, in window pixels from the bottom-left corner.
  int light_x = 0;   // from the left edge; the pointer callbacks
  int light_y = 0;   // up from the bottom edge; the pointer callbacks
  int dragging = 0;  // 1 while the left button is held
  PointerState pointer;  // ui/pointer

  // Recording drags (ui/recording).
  int recording = 0;          // 1 while the frames of drags are recorded
  int recorded_ms = 0;        // time the running recording holds so far, for the overlay's mark
  int recording_polling = 0;  // 1 while the recordings' poll timer is armed
  RecordingJobs recordings;   // the running recording and those being saved

  // Settings changed by keys and menus.
  int persist_image = 0;   // 0/1: show the last relief after a drag
  int transparency = kTransparencyRange.start;  // kTransparencyRange: percent of the source mixed in
  int damping = kDampingRange.start;            // kDampingRange: slope offset in damping mode
  int light_map_on = 1;    // 0/1: light-map mode (1) or damping mode (0)
  int glass_factor = kGlassOff;  // kGlassOff or kGlassOn
  int normal_lit = 0;      // 0/1: normal-lit mode, the picture lit by its normal map
  int light_height = kLightHeightRange.start;  // kLightHeightRange: normal-lit light's height
  int white_light = 0;     // 0/1: normal-lit mode's light white on the picture, or the palette
  int jpeg_quality = kJpegQualityRange.start;  // kJpegQualityRange; not reset by restore_defaults
  int capture_format = kCaptureJpeg;  // CaptureFormat: kCaptureJpeg, kCaptureBmp or kCapturePng
  int fullscreen = 0;      // 0/1; not reset by restore_defaults
  int record_format = kRecordMp4;  // RecordFormat; not reset by restore_defaults
  int record_fps = kRecordFpsRange.start;  // kRecordFpsRange; set by --record-fps
  // Where captures and recordings go: empty for the working directory; the
  // desktop mode's start-up names a folder, and then their names are paths
  // and each outcome is said on the console too.
  std::array<char, PATH_MAX> output_dir{};

  // Overlay message and ticker.
  std::array<char, kMessageMax> message_text{};     // overlay text, always zero-terminated
  int message_count = 0;                            // message timers armed and not yet fired
  int ticker_mode = 0;                              // 0 off, 1 info, 2 about, 3 help
  std::array<char, kTickerMax + 1> ticker_text{};   // text being scrolled
  int ticker_length = 0;                            // characters in ticker_text
  int ticker_offset = 0;                            // first character of the next frame
  int keys_panel = 0;  // 1 while the panel listing the keys and mouse is shown; ui/keys_panel

  // Key history and menu handles.
  std::array<std::uint8_t, 4> recent_keys{};  // ring of the last four key codes
  std::uint8_t key_counter = 0;               // keys delivered so far, wraps at 256
  int main_menu = 0;                          // toolkit menu ids, 0 until first built
  int toggles_menu = 0;
  int transparency_menu = 0;
  int damping_menu = 0;
  int format_menu = 0;
  int quality_menu = 0;
  int menus_stale = 0;  // 1: a rebuild waits for the open menu to close
  int view_menu = 0;
  int help_menu = 0;

  ViewerState() = default;
  ViewerState(const ViewerState&) = delete;
  ViewerState& operator=(const ViewerState&) = delete;
};

// The record's light, window height, settings and palette as a frame's inputs.
FrameInputs frame_inputs(const ViewerState& state);

// The level's pixel under window pixel (x, y), and the box of window pixels
// that shows level pixel box b (each pixel magnified).
int level_x(const ViewerState& state, int window_x);
int level_y(const ViewerState& state, int window_y);
PixelBox level_box_in_window(const ViewerState& state, const PixelBox& b);
// The level's pixels the window shows, clipped to the picture.
PixelBox visible_level_box(const ViewerState& state);

// The picture and relief sizes of the level shown.
inline int picture_width(const ViewerState& state) { return state.picture.source.width; }
inline int picture_height(const ViewerState& state) { return state.picture.source.height; }
