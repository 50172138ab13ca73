// Zoom and pan through the interaction code: the levels in order, each
// prepared from the picture's file on its own thread, the point under the
// pointer kept, the view held inside the picture, and the light's size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "imageio/png_io.h"
#include "startup/fit.h"
#include "support/test_files.h"
#include "support/render_scene.h"
#include "support/test_pictures.h"
#include "support/webp_frames.h"
#include "support/window_fixture.h"
#include "ui/commands.h"
#include "ui/recording.h"
#include "ui/pointer.h"
#include "ui/zoom.h"

namespace {

constexpr int kFullWidth = 96;
constexpr int kFullHeight = 64;
constexpr int kOpening = 4;  // opened at 1/4: 24 x 16

class Zoom : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    const Picture full = picture_of(pattern_image(kFullWidth, kFullHeight), kFullWidth, kFullHeight);
    ASSERT_TRUE(write_png("photo.png", full, nullptr));
    options_.shrink = kOpening;
    ASSERT_TRUE(prepare_picture("photo.png", options_, &viewer.picture, nullptr));
    ASSERT_TRUE(allocate_picture(picture_width(viewer), picture_height(viewer), 3, &viewer.relief,
                                 nullptr, true));
    viewer.window_width = picture_width(viewer);
    viewer.window_height = picture_height(viewer);
    start_zoom(viewer, "photo.png", options_);
  }
  // Runs the toolkit's timers until no level is being prepared; the
  // preparing thread runs in real time.
  void settle() {
    for (int i = 0; i < 400 && overlay_text().rfind("Loading", 0) == 0; ++i) {
      usleep(5000);
      advance_clock(50);
    }
  }

  // Runs the toolkit's timers until every recording is saved; the saving
  // threads run in real time.
  void wait_for_saving() {
    for (int i = 0; i < 2000 && recordings_saving(viewer) > 0; ++i) {
      usleep(5000);
      advance_clock(250);
    }
  }

  // The full-size point at the centre of window pixel (x, y).
  double full_x(int x) const {
    return (viewer.view_x + (x + 0.5) / viewer.view_magnify) * viewer.picture.shrink_factor;
  }
  double full_y(int y) const {
    return (viewer.view_y + (y + 0.5) / viewer.view_magnify) * viewer.picture.shrink_factor;
  }

  PictureOptions options_;
};

TEST_F(Zoom, StepsThroughEveryLevelAndStopsAtTheEnds) {
  struct Level {
    const char* message;
    int shrink, magnify;
  };
  const Level in[] = {{"Zoom 1:3", 3, 1}, {"Zoom 1:2", 2, 1}, {"Zoom 1:1", 1, 1},
                      {"Zoom 2:1", 1, 2}, {"Zoom 4:1", 1, 4}, {"Zoom 8:1", 1, 8},
                      {"Zoom 8:1", 1, 8}};
  for (const Level& level : in) {
    SCOPED_TRACE(level.message);
    command_zoom(viewer, 1, 5, 5);
    settle();
    EXPECT_EQ(overlay_text(), level.message);
    EXPECT_EQ(viewer.picture.shrink_factor, level.shrink);
    EXPECT_EQ(viewer.view_magnify, level.magnify);
    EXPECT_EQ(picture_width(viewer), shrunk_side(kFullWidth, level.shrink));
    EXPECT_EQ(viewer.relief.width, picture_width(viewer));
    EXPECT_EQ(viewer.relief.height, picture_height(viewer));
  }
  for (int i = 0; i < 8; ++i) {
    command_zoom(viewer, -1, 5, 5);
    settle();
  }
  EXPECT_EQ(overlay_text(), "Zoom 1:4");
  EXPECT_EQ(viewer.picture.shrink_factor, kOpening);
  EXPECT_EQ(viewer.view_x, 0);
  EXPECT_EQ(viewer.view_y, 0);
}

// A picture decoded elsewhere (the page's browser) gives the same levels as
// its file read again: the opening shrink from the screen, then each level
// prepared from the kept full-size pixels.
TEST_F(Zoom, ADecodedPictureGivesTheLevelsItsFileGives) {
  auto full = std::make_shared<Picture>();
  ASSERT_TRUE(read_png("photo.png", kMaxMegapixelsRange.start, full.get(), nullptr));
  PreparedPicture opening;
  ASSERT_TRUE(prepare_decoded_picture(*full, options_, &opening, nullptr));
  EXPECT_EQ(opening.shrink_factor, kOpening);
  EXPECT_EQ(opening.source.size_bytes(), viewer.picture.source.size_bytes());
  // What each level is when read from the file.
  std::vector<PreparedPicture> expected(kOpening);
  for (int shrink = 1; shrink < kOpening; ++shrink) {
    PictureOptions level = options_;
    level.shrink = shrink;
    ASSERT_TRUE(prepare_picture("photo.png", level, &expected[shrink], nullptr));
  }
  start_zoom_decoded(viewer, full, options_);
  std::remove("photo.png");  // the levels come from the pixels alone
  for (int shrink = kOpening - 1; shrink >= 1; --shrink) {
    command_zoom(viewer, 1, 5, 5);
    settle();
    SCOPED_TRACE(overlay_text());
    const Picture& want = expected[shrink].source;
    ASSERT_EQ(viewer.picture.shrink_factor, shrink);
    ASSERT_EQ(viewer.picture.source.size_bytes(), want.size_bytes());
    EXPECT_EQ(0, std::memcmp(viewer.picture.source.pixels.get(), want.pixels.get(),
                             want.size_bytes()));
  }
}

// Each picture that takes viewer.picture's place tells the display so, and
// the level's palette is the one in use.
TEST_F(Zoom, ALevelTakesThePaletteAndIsCountedForTheDisplay) {
  viewer.picture.palette[7] = 99;
  const int serial = viewer.picture_serial;
  command_actual_size(viewer, 3, 3);
  EXPECT_EQ(overlay_text(), "Loading full size...");
  settle();
  EXPECT_EQ(overlay_text(), "Zoom 1:1");
  EXPECT_EQ(viewer.picture_serial, serial + 1);
  EXPECT_EQ(viewer.picture.palette[7], 99);
  command_opening_view(viewer);
  EXPECT_EQ(overlay_text(), "Zoom 1:4");  // kept: no loading
  EXPECT_EQ(viewer.picture_serial, serial + 2);
}

// The picture's point under the pointer stays under it, to within a pixel
// of the coarser level, wherever the picture's edges allow.
TEST_F(Zoom, ThePointUnderThePointerStays) {
  const int x = 10, y = 7;
  double want_x = full_x(x), want_y = full_y(y);
  for (int step = 0; step < 6; ++step) {
    command_zoom(viewer, 1, x, y);
    settle();
    SCOPED_TRACE(overlay_text());
    const double tolerance = std::max(viewer.picture.shrink_factor, 1) + kOpening / 2.0;
    EXPECT_NEAR(full_x(x), want_x, tolerance);
    EXPECT_NEAR(full_y(y), want_y, tolerance);
    want_x = full_x(x);
    want_y = full_y(y);
  }
}

// Pans stop at the picture's edges, at every side.
TEST_F(Zoom, TheViewNeverLeavesThePicture) {
  command_actual_size(viewer, 0, 0);
  settle();
  // The corner pixel at 1/4 stands for 4 x 4 pixels; their middle stays put.
  EXPECT_EQ(viewer.view_x, kOpening / 2);
  EXPECT_EQ(viewer.view_y, kOpening / 2);
  const struct {
    int right, up;
  } pans[] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
  for (const auto& pan : pans) {
    for (int i = 0; i < pan.right + pan.up + 100; ++i)
      command_pan_eighths(viewer, pan.right ? (pan.right > 0 ? 1 : -1) : 0,
                          pan.up ? (pan.up > 0 ? 1 : -1) : 0);
    EXPECT_GE(viewer.view_x, 0);
    EXPECT_GE(viewer.view_y, 0);
    EXPECT_LE(viewer.view_x + viewer.window_width, picture_width(viewer));
    EXPECT_LE(viewer.view_y + viewer.window_height, picture_height(viewer));
  }
  command_pan_eighths(viewer, 100, 100);
  EXPECT_EQ(viewer.view_x, kFullWidth - viewer.window_width);
  EXPECT_EQ(viewer.view_y, kFullHeight - viewer.window_height);
  // A drag of the middle button moves the picture with the pointer.
  command_pan_pixels(viewer, 5, 3);
  EXPECT_EQ(viewer.view_x, kFullWidth - viewer.window_width - 5);
  EXPECT_EQ(viewer.view_y, kFullHeight - viewer.window_height - 3);
  // A larger window (full screen) pulls the view back inside.
  viewer.window_width = 40;
  viewer.window_height = 30;
  keep_view_inside(viewer);
  EXPECT_EQ(viewer.view_x, kFullWidth - 40);
  EXPECT_EQ(viewer.view_y, kFullHeight - 30);
  // The opening level fits the window: nothing to pan.
  command_opening_view(viewer);
  command_pan_eighths(viewer, 1, 1);
  EXPECT_EQ(viewer.view_x, 0);
  EXPECT_EQ(viewer.view_y, 0);
}

TEST_F(Zoom, LightSizeStepsByTwoAndStopsAtItsBounds) {
  const struct {
    const char* keys;
    const char* message;
    int size;
  } cases[] = {{"<", "Light size 1/2", -1}, {"<", "Light size 1/2", -1},
               {">>>", "Light size 4", 2},  {">>>>", "Light size 16", 4}};
  for (const auto& c : cases) {
    press_keys(c.keys);
    EXPECT_EQ(overlay_text(), c.message);
    EXPECT_EQ(viewer.light_size, c.size);
    EXPECT_EQ(frame_inputs(viewer).shading.light_size, c.size);
  }
  recorded.shift_held = 1;
  on_button(viewer, kUiButtonWheelDown, 1, 0, 0);
  EXPECT_EQ(viewer.light_size, 3);
  EXPECT_EQ(viewer.picture.shrink_factor, kOpening);  // Shift: no zoom
}

// The light follows the pointer in the level's pixels; rows above the
// window stay unshaded as in a window of the rows it shows.
TEST_F(Zoom, FramesAreShadedInTheLevelsPixels) {
  command_actual_size(viewer, 0, 0);
  settle();
  command_zoom(viewer, 1, 0, 0);  // 2:1
  command_pan_eighths(viewer, 1, 1);
  viewer.light_x = 7;
  viewer.light_y = 9;
  const Shading shading = frame_inputs(viewer).shading;
  EXPECT_EQ(shading.light_x, viewer.view_x + 3);
  EXPECT_EQ(shading.light_y, viewer.view_y + 4);
  EXPECT_EQ(shading.window_height, viewer.view_y + (viewer.window_height + 1) / 2);
  const PixelBox shown = visible_level_box(viewer);
  EXPECT_EQ(shown.x1 - shown.x0 + 1, viewer.window_width / 2);
}

// A recording holds the view it started with, at any zoom: each frame the
// full-size relief's part the window shows, magnified and cut as the window
// cuts it; the zoom and the view stay while it runs.
TEST_F(Zoom, RecordingsHoldTheViewTheyStartedWith) {
  command_actual_size(viewer, 0, 0);
  settle();
  command_zoom(viewer, 1, 0, 0);  // 2:1, the window 24 x 16 showing 12 x 8 pixels
  viewer.window_height = 15;  // the top row of pixels shown half
  command_pan_eighths(viewer, 1, 1);
  command_pan_eighths(viewer, 1, 1);
  const PixelBox box = visible_level_box(viewer);
  const int view_x = viewer.view_x, view_y = viewer.view_y;
  ASSERT_GT(view_x, 0);
  viewer.picture.palette = grey_ramp_palette();
  viewer.record_format = kRecordWebp;
  viewer.record_fps = 10;
  command_toggle_recording(viewer);
  ASSERT_EQ(viewer.recording, 1);

  const int lights[][2] = {{5, 5}, {20, 3}};
  std::vector<Shading> lit;
  for (const auto& light : lights) {
    viewer.light_x = light[0];
    viewer.light_y = light[1];
    lit.push_back(frame_inputs(viewer).shading);
    record_frame(viewer, frame_inputs(viewer));
    advance_clock(100);
  }
  command_zoom(viewer, 1, 0, 0);
  EXPECT_EQ(overlay_text(), "The zoom stays as it is while recording");
  command_pan_eighths(viewer, -1, 0);
  EXPECT_EQ(overlay_text(), "The view stays as it is while recording");
  EXPECT_EQ(viewer.view_x, view_x);
  EXPECT_EQ(viewer.view_y, view_y);
  command_toggle_recording(viewer);
  wait_for_saving();
  ASSERT_EQ(recordings_saving(viewer), 0);
  // At full size the path is the light's full-size pixels, and needs no scale.
  std::string path;
  for (const Shading& s : lit)
    path += std::to_string(s.light_x) + "," + std::to_string(s.light_y) + "\n";
  EXPECT_EQ(read_string("capture100.path"), path);

  DecodedAnimation decoded;
  ASSERT_TRUE(decode_webp_animation("capture100.webp", &decoded));
  EXPECT_EQ(decoded.width, 24);
  EXPECT_EQ(decoded.height, 15);
  ASSERT_EQ(decoded.frames.size(), 2u);
  const int stride = rgb_row_stride(decoded.width);
  for (std::size_t f = 0; f < lit.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    Picture relief;
    ASSERT_TRUE(allocate_picture(kFullWidth, kFullHeight, 3, &relief, nullptr, true));
    render_relief(relief_scene(viewer.picture), lit[f], relief.pixels.get());
    std::vector<std::uint8_t> want(decoded.frames[f].rgb.size(), 0);
    for (int y = 0; y < decoded.height; ++y)
      for (int x = 0; x < decoded.width; ++x)
        std::memcpy(&want[static_cast<std::size_t>(y) * stride + 3 * x],
                    relief.row(box.y0 + y / 2) + 3 * (box.x0 + x / 2), 3);
    EXPECT_EQ(decoded.frames[f].rgb, want);
  }
}

// Zoomed to a shrink, the path says the scale, and a window as high as the
// level, so that embossa-render replays the light over the whole picture.
TEST_F(Zoom, AViewsPathReplaysOverTheWholeLevel) {
  command_zoom(viewer, 1, 0, 0);  // 1:3, larger than the 24 x 16 window
  settle();
  ASSERT_EQ(viewer.picture.shrink_factor, 3);
  viewer.record_fps = 10;
  command_toggle_recording(viewer);
  viewer.light_x = 5;
  viewer.light_y = 6;
  record_frame(viewer, frame_inputs(viewer));
  advance_clock(100);
  command_toggle_recording(viewer);
  wait_for_saving();
  ASSERT_EQ(recordings_saving(viewer), 0);
  const int x = 3 * (viewer.view_x + 5), y = 3 * (viewer.view_y + 6);
  EXPECT_EQ(read_string("capture100.path"),
            "# shown at 1/3, window height " + std::to_string(picture_height(viewer)) + "\n" +
                std::to_string(x) + "," + std::to_string(y) + "\n");
}

}  // namespace
