// The one process-wide record of the viewer: buffers and tables, picture and
// window facts, light and drag, settings, overlay and ticker, keys and menus.
#pragma once

#include <array>
#include <cstdint>

#include "base/settings.h"

constexpr int kLightTableSize = 512;    // light table is kLightTableSize squared
constexpr int kPaletteEntries = 512;    // expanded palette entries
constexpr int kPathMax = 255;           // longest picture path kept
constexpr int kMessageMax = 512;        // overlay text buffer, zero included
constexpr int kTickerMax = 256;         // ticker text characters, zero excluded

struct ViewerState {
  // Buffers and tables: taken at start-up, freed only by release_buffers.
  std::uint8_t* source_image = nullptr;  // RgbImage, bottom row first; set by the picture reader
  std::uint8_t* relief_image = nullptr;  // RgbImage, cleared to black at start-up; written by the renderer
  std::uint8_t* height_map = nullptr;    // image_width * image_height luminance bytes, rows unpadded
  std::int32_t* light_table = nullptr;   // 512 * 512 entries 0..511, row = vertical light index
  std::array<std::uint8_t, 3 * kPaletteEntries> palette{};  // R, G, B per entry; load_palette
  int palette_cursor = 0;                // 0..8: the file the next cycling load opens

  // Picture and window facts.
  int image_width = 0;       // pixels; set once by the reader
  int image_height = 0;      // pixels; set once by the reader
  int image_components = 0;  // colour components the reader reported; only 3 is viewed
  int row_stride = 0;        // bytes per RgbImage row: rgb_row_stride(image_width)
  int window_width = 0;      // client area in pixels; on_reshape
  int window_height = 0;     // client area in pixels, at least 1 after the first reshape

  // Light and drag, in window pixels from the bottom-left corner.
  int light_x = 0;   // from the left edge; on_mouse, on_motion
  int light_y = 0;   // up from the bottom edge; on_mouse, on_motion
  int dragging = 0;  // 1 while the left button is held

  // Settings changed by keys and menus.
  int persist_image = 0;   // 0/1: show the last relief after a drag
  int transparency = kTransparencyRange.start;  // kTransparencyRange: percent of the source mixed in
  int damping = kDampingRange.start;            // kDampingRange: slope offset in damping mode
  int light_map_on = 1;    // 0/1: light-map mode (1) or damping mode (0)
  int glass_factor = kGlassOff;  // kGlassOff or kGlassOn
  int jpeg_quality = kJpegQualityRange.start;  // kJpegQualityRange; not reset by restore_defaults
  int capture_format = kCaptureJpeg;  // CaptureFormat: kCaptureJpeg, kCaptureBmp or kCapturePng
  int fullscreen = 0;      // 0/1; not reset by restore_defaults

  // How the picture is prepared; set from the command line before start-up.
  int full_size = 0;         // 1: never shrink a picture larger than the screen
  int keep_orientation = 0;  // 1: show the stored pixels, ignoring the camera's orientation tag

  // Overlay message and ticker.
  std::array<char, kMessageMax> message_text{};     // overlay text, always zero-terminated
  int message_count = 0;                            // message timers armed and not yet fired
  int message_x = 0;                                // overlay raster position, projection units
  int message_y = 0;
  int ticker_mode = 0;                              // 0 off, 1 info, 2 about, 3 help
  std::array<char, kTickerMax + 1> ticker_text{};   // text being scrolled
  int ticker_length = 0;                            // characters in ticker_text
  int ticker_offset = 0;                            // first character of the next frame

  // Key history and menu handles.
  std::array<std::uint8_t, 4> recent_keys{};  // ring of the last four key codes
  std::uint8_t key_counter = 0;               // keys delivered so far, wraps at 256
  int main_menu = 0;                          // toolkit menu ids, 0 until first built
  int toggles_menu = 0;
  int transparency_menu = 0;
  int damping_menu = 0;
  int format_menu = 0;
  int quality_menu = 0;
  int help_menu = 0;
};

extern ViewerState viewer;
