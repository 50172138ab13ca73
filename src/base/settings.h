// The range, step and start-up value of each stepped setting. The record's
// initialisers, restore_defaults, the commands behind keys and menus, the
// command line of embossa-render and the renderer's range check all read
// them here, so a range is changed in this one place.
#pragma once

#include <climits>

struct SettingRange {
  int low;    // least value
  int high;   // greatest value
  int step;   // what one key press or menu choice adds or takes away
  int start;  // start-up value, and what restore_defaults sets where it resets
};

constexpr SettingRange kDampingRange = {0, 512, 32, 256};     // slope offset, damping mode
constexpr SettingRange kTransparencyRange = {0, 100, 5, 0};   // percent of the source mixed in
constexpr SettingRange kJpegQualityRange = {0, 100, 10, 90};  // JPEG capture quality

// The light's size: its reach scaled by 2 to this power, from half to 16
// times the table's 256 pixels; 0 is the light of the table itself. Only the
// distance term of the table's index is scaled, not the slopes.
constexpr SettingRange kLightSizeRange = {-1, 4, 1, 0};

// Normal-lit mode: the light's height above the picture, in pixels of the
// level shown, as the light's reach (kLightSizeRange) scales it.
constexpr SettingRange kLightHeightRange = {16, 512, 16, 64};

// embossa-render's animations: the frames a light path or shape gives (and
// so the most positions a path file may hold), and an animated WebP's rate.
constexpr SettingRange kFramesRange = {1, 1000000, 1, 60};  // --frames of a shape
constexpr SettingRange kFpsRange = {1, 1000, 1, 30};        // --fps, frames a second

// embossa-render -o: the worker threads that render inputs side by side.
// Without -j there is one per core; the start is for a machine whose cores
// can't be counted.
constexpr SettingRange kJobsRange = {1, 64, 1, 1};  // -j, --jobs

// The viewer's recordings: frames a second of their steady timeline.
constexpr SettingRange kRecordFpsRange = {1, 120, 1, 30};  // --record-fps

// The picture budget: the most pixels a picture may hold as stored in its
// file, before any shrinking, so that a small file can't ask for gigabytes.
// Megapixels as cameras count them, 1 000 000 pixels; at most what the
// 2 GiB limit on a picture's 3-byte pixels allows, rounded up, so that the
// largest budget lets through every picture that limit does. Both programs
// take it as --max-megapixels N or from the environment variable, the
// option first.
constexpr int kPixelsPerMegapixel = 1000000;
constexpr SettingRange kMaxMegapixelsRange = {
    1, (INT_MAX / 3 + kPixelsPerMegapixel - 1) / kPixelsPerMegapixel, 1, 256};
constexpr char kMaxMegapixelsOption[] = "--max-megapixels";
constexpr char kMaxMegapixelsVariable[] = "EMBOSSA_MAX_MEGAPIXELS";

// How far a light position may lie from the picture's corner either way, in
// window pixels: --light, light paths and their shapes.
constexpr int kLightCoordinateLimit = 1000000;

// glass_factor: the weight of the forward neighbour in a slope.
constexpr int kGlassOff = 1;
constexpr int kGlassOn = 2;

// capture_format: the file format captures are written in.
enum CaptureFormat { kCaptureJpeg, kCaptureBmp, kCapturePng, kCaptureFormatCount };

// record_format: the file format recordings are written in.
enum RecordFormat { kRecordMp4, kRecordWebp, kRecordFormatCount };

constexpr bool within_range(const SettingRange& range, int value) {
  return value >= range.low && value <= range.high;
}

// value moved by steps steps of the range, or value itself when that would
// leave the range: a bounded setting stays where the bound stops it.
constexpr int step_setting(const SettingRange& range, int value, int steps) {
  const int moved = value + steps * range.step;
  return within_range(range, moved) ? moved : value;
}
