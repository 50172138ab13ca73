// Each display path in a real window: the viewer's own window, opened in
// this process on the test's X server and driven frame by frame, shows
// exactly the picture in memory (the source, or the relief as the drag
// leaves it), through moves, the overlay, setting changes, reshapes and
// being covered. The viewer program itself takes the best path its driver
// allows; here each is asked for in turn, so that none goes untried.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "e2e_harness.h"
#include "sample_picture.h"
#include "ui/toolkit.h"
#include "ui/viewer_state.h"
#include "ui/messages.h"
#include "base/picture.h"
#include "viewer/display.h"
#include "viewer/first_picture.h"
#include "viewer/panel_view.h"
#include "render/pixel_boxes.h"
#include "viewer/window.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const char kTitle[] = "display paths - Embossa";

// The toolkit can be set up once per process, so the tests of one process
// share the window, and the state it shows, each starting the display
// afresh on it.
unsigned long shared_window = 0;
ViewerState viewer;

// The shared window, and frames on it compared with the picture in memory.
class ViewerWindowTest : public ::testing::Test {
 protected:
  // The window goes before the X server does, which would otherwise take
  // the toolkit's connection from under it.
  static void TearDownTestSuite() {
    if (!shared_window) return;
    close_viewer_window();
    shared_window = 0;
  }

  // Opens the window if this process has none, and starts the display on
  // it afresh with the source picture showing. False when the driver does
  // not allow the path.
  bool start_path(int path) {
    if (!shared_window) {
      EXPECT_TRUE(prepare_in_source_dir());
      create_viewer_window(viewer, "display paths", {});
      std::string why;
      shared_window = wait_for_window(kTitle, nullptr, &why);
      EXPECT_NE(shared_window, 0UL) << why;
      EXPECT_TRUE(xdotool({"windowmove", "--sync", std::to_string(shared_window), "0", "0"}));
    }
    viewer.dragging = 0;
    viewer.persist_image = 0;
    viewer.message_count = 0;
    window_display().requested = path;
    start_display(&window_display(), viewer);
    if (window_display().path != path) return false;
    EXPECT_TRUE(reshape(kWidth, kHeight));
    return true;
  }

  // The sample picture, with the first palette file from the project's
  // palette folder rather than the grey ramp, so that colours show.
  static bool prepare_in_source_dir() {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here) || chdir(EMBOSSA_SOURCE_DIR) != 0) return false;
    const int prepared = prepare_sample_picture(kWidth, kHeight, &viewer.picture, &viewer.relief);
    return chdir(here) == 0 && prepared == 0;
  }

  // Lets the toolkit's loop run until the window is width x height, both as
  // the X server and as the viewer see it.
  static ::testing::AssertionResult reshape(int width, int height) {
    viewer.toolkit->reshape_window(width, height);
    const Clock::time_point deadline = deadline_after(kWaitSeconds);
    int x = 0, y = 0, w = 0, h = 0;
    for (;;) {
      process_window_events();
      if (viewer.window_width == width && viewer.window_height == height &&
          window_geometry(shared_window, &x, &y, &w, &h) && w == width && h == height)
        return ::testing::AssertionSuccess();
      if (Clock::now() > deadline)
        return ::testing::AssertionFailure() << "the window never became " << width << " x "
                                             << height;
      pause_ms(5);
    }
  }

  // The toolkit's loop runs whatever it has pending, then a frame is drawn
  // as after a redisplay request, and must reach the window.
  static void frame() {
    for (int pass = 0; pass < 5; ++pass) process_window_events();
    on_display();
    wait_for_frame();
  }

  // What the window should show: the picture in memory from its
  // bottom-left corner.
  static ScreenPicture expected() {
    const int shows_relief = viewer.dragging || viewer.persist_image;
    const ScreenPicture picture =
        picture_from_rgb_image(shows_relief ? viewer.relief : viewer.picture.source);
    return window_view(picture, viewer.window_width, viewer.window_height);
  }

  static ::testing::AssertionResult shows_expected() {
    ScreenPicture shown;
    if (!take_screenshot(shared_window, &shown))
      return ::testing::AssertionFailure() << "the window can't be read";
    return pictures_equal(shown, expected());
  }

  // Pixels that differ outside the overlay's rows (the bottom 60) and
  // inside them.
  static void differences(int* outside, int* inside) {
    ScreenPicture shown;
    ASSERT_TRUE(take_screenshot(shared_window, &shown));
    const ScreenPicture want = expected();
    ASSERT_EQ(shown.width, want.width);
    ASSERT_EQ(shown.height, want.height);
    *inside = count_differences(shown, want, 0, shown.height - 60, shown.width, shown.height);
    *outside = count_differences(shown, want, 0, 0, shown.width, shown.height) - *inside;
  }
};

class DisplayPath : public ViewerWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    if (!start_path(GetParam()))
      GTEST_SKIP() << "this driver does not allow the " << display_path_name(GetParam())
                   << " path";
  }
};

void light_at(int x, int y) {
  viewer.light_x = x;
  viewer.light_y = y;
}

// The overlay as a message puts it up, without the timer that would take it
// down while the test looks.
void overlay(const char* text) {
  std::snprintf(viewer.message_text.data(), viewer.message_text.size(), "%s", text);
  viewer.message_count = 1;
}

TEST_P(DisplayPath, FramesShowThePictureInMemory) {
  struct Step {
    const char* what;
    void (*change)();
  };
  const Step steps[] = {
      {"the source", [] {}},
      {"the press", [] { viewer.dragging = 1; light_at(320, 240); }},
      {"a small move", [] { light_at(328, 236); }},
      {"the same place", [] {}},
      {"past the right edge", [] { light_at(700, 100); }},
      {"far outside", [] { light_at(-5000, 9000); }},
      {"back in", [] { light_at(100, 400); }},
      {"glass", [] { viewer.glass_factor = kGlassOn; }},
      {"glass, moved", [] { light_at(110, 390); }},
      {"damping mode", [] { viewer.light_map_on = 0; }},
      {"damping mode, moved", [] { light_at(300, 300); }},
      {"light map again", [] { viewer.light_map_on = 1; viewer.glass_factor = kGlassOff; }},
      {"light map, moved", [] { light_at(310, 290); }},
      {"the release", [] { viewer.dragging = 0; }},
      {"persistence", [] { viewer.persist_image = 1; }},
      {"the next press", [] { viewer.dragging = 1; light_at(500, 50); }},
      {"its move", [] { light_at(505, 60); }},
      {"its release", [] { viewer.dragging = 0; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    frame();
    ASSERT_TRUE(shows_expected());
  }
  viewer.persist_image = 0;
}

// The overlay is drawn over the moving relief and, once gone, leaves nothing
// behind, also when a shorter text replaced a longer one.
TEST_P(DisplayPath, OverlayLeavesNothingBehind) {
  viewer.dragging = 1;
  light_at(200, 200);
  const char* texts[] = {"A longer message, the first to be shown", "Short", ""};
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    overlay(text);
    light_at(viewer.light_x + 6, viewer.light_y + 2);
    frame();
    int outside = 0, inside = 0;
    differences(&outside, &inside);
    EXPECT_EQ(outside, 0);
    if (text[0] != '\0') {
      EXPECT_GT(inside, 0) << "no text drawn";
    }
    viewer.message_count = 0;
    frame();
    EXPECT_TRUE(shows_expected());
  }
  viewer.dragging = 0;
}

// In a window larger than the picture a long overlay reaches over the black
// beside it, and goes from there too.
TEST_P(DisplayPath, OverlayBesideThePictureGoesToo) {
  ASSERT_TRUE(reshape(kWidth + 300, kHeight + 40));
  const std::string text(120, 'W');
  for (int held : {0, 1}) {
    SCOPED_TRACE(held ? "during a drag" : "the source");
    viewer.dragging = held;
    light_at(300, 200);
    overlay(text.c_str());
    frame();
    ScreenPicture shown;
    ASSERT_TRUE(take_screenshot(shared_window, &shown));
    ASSERT_GT(count_differences(shown, expected(), kWidth, shown.height - 60, shown.width,
                                shown.height),
              0)
        << "the text does not reach past the picture";
    viewer.message_count = 0;
    frame();
    // Both buffers, where frames are swapped.
    frame();
    EXPECT_TRUE(shows_expected());
  }
  viewer.dragging = 0;
}

// Shorter and taller windows than the picture, and one larger both ways.
TEST_P(DisplayPath, ReshapedWindowsShowThePictureFromTheBottomLeft) {
  viewer.dragging = 1;
  const int sizes[][2] = {{500, 300}, {700, 520}, {kWidth, kHeight}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    ASSERT_TRUE(reshape(size[0], size[1]));
    frame();
    EXPECT_TRUE(shows_expected());
    light_at(viewer.light_x + 9, viewer.light_y - 4);
    frame();
    EXPECT_TRUE(shows_expected());
  }
  viewer.dragging = 0;
}

// Another window over part of this one and then gone: the toolkit's loop
// redraws, and what was covered is back.
TEST_P(DisplayPath, UncoveredPartsAreDrawnAgain) {
  const int dragging[] = {0, 1};
  for (int held : dragging) {
    SCOPED_TRACE(held ? "during a drag" : "the source");
    viewer.dragging = held;
    light_at(250, 250);
    frame();
    ASSERT_TRUE(shows_expected());
    const unsigned long cover = cover_screen_area(50, 60, 200, 150);
    ASSERT_NE(cover, 0UL);
    ASSERT_TRUE(wait_for_difference(shared_window, expected(), 50, 60, 250, 210));
    remove_cover(cover);
    const Clock::time_point deadline = deadline_after(kWaitSeconds);
    ::testing::AssertionResult shown = shows_expected();
    while (!shown && Clock::now() < deadline) {
      process_window_events();
      wait_for_frame();
      pause_ms(10);
      shown = shows_expected();
    }
    EXPECT_TRUE(shown);
  }
  viewer.dragging = 0;
}

// Pixels of shown that differ from the picture in memory inside box (window
// pixels, y up) and outside it.
// A view of the picture in memory: window pixel (x, y) from the
// bottom-left shows the picture's pixel (view_x + x / m, view_y + y / m),
// black off the picture.
ScreenPicture zoomed_expected() {
  const int shows_relief = viewer.dragging || viewer.persist_image;
  const ScreenPicture picture =
      picture_from_rgb_image(shows_relief ? viewer.relief : viewer.picture.source);
  ScreenPicture view;
  view.width = viewer.window_width;
  view.height = viewer.window_height;
  view.rgb.assign(static_cast<size_t>(3) * view.width * view.height, 0);
  const int m = viewer.view_magnify;
  for (int row = 0; row < view.height; ++row) {
    const int y = viewer.view_y + (view.height - 1 - row) / m;
    for (int column = 0; column < view.width; ++column) {
      const int x = viewer.view_x + column / m;
      if (x >= picture.width || y >= picture.height) continue;
      const size_t from = (static_cast<size_t>(picture.height - 1 - y) * picture.width + x) * 3;
      const size_t to = (static_cast<size_t>(row) * view.width + column) * 3;
      for (int c = 0; c < 3; ++c) view.rgb[to + c] = picture.rgb[from + c];
    }
  }
  return view;
}

// Zoomed in and panned, every path draws the view of the picture and of
// the relief as the drag leaves it, magnified by whole pixels, also where
// the view reaches past the picture's edge.
TEST_P(DisplayPath, ZoomedViewsShowThePictureMagnified) {
  struct Step {
    const char* what;
    int x, y, magnify;
    int dragging;
  };
  const Step steps[] = {
      {"2:1 in the middle", 160, 120, 2, 0},
      {"a drag there", 160, 120, 2, 1},
      {"panned", 200, 100, 2, 1},
      {"4:1 near the corner", 500, 400, 4, 1},
      {"past the edge", 600, 420, 2, 0},
      {"back to the whole picture", 0, 0, 1, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    viewer.view_x = step.x;
    viewer.view_y = step.y;
    viewer.view_magnify = step.magnify;
    viewer.dragging = step.dragging;
    light_at(300, 200);
    frame();
    light_at(310, 205);
    frame();
    ScreenPicture shown;
    ASSERT_TRUE(take_screenshot(shared_window, &shown));
    EXPECT_TRUE(pictures_equal(shown, zoomed_expected()));
  }
  viewer.dragging = 0;
}

void differences_around(const ScreenPicture& shown, const ScreenPicture& want,
                        const PixelBox& box, int* inside, int* outside) {
  const int top = shown.height - 1 - box.y1, bottom = shown.height - box.y0;
  *inside = count_differences(shown, want, box.x0, top, box.x1 + 1, bottom);
  *outside = count_differences(shown, want, 0, 0, shown.width, shown.height) - *inside;
}

// The keys panel covers its box and nothing else, over the source, over a
// moving relief and over a message, and once taken down leaves the picture
// exactly as it was, in a window larger than the picture too.
TEST_P(DisplayPath, KeysPanelLeavesNothingBehind) {
  struct Step {
    const char* what;
    int width, height, dragging;
    const char* message;
  };
  const Step steps[] = {
      {"the source", kWidth, kHeight, 0, nullptr},
      {"a drag", kWidth, kHeight, 1, nullptr},
      {"a message under it", kWidth, kHeight, 0, "A message the panel covers in part"},
      {"a window larger than the picture", kWidth + 300, kHeight + 40, 0, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(reshape(step.width, step.height));
    viewer.dragging = step.dragging;
    light_at(200, 200);
    if (step.message) overlay(step.message);
    frame();
    viewer.keys_panel = 1;
    light_at(206, 203);
    frame();
    const PanelLayout layout = keys_panel_layout(viewer.window_width, viewer.window_height);
    EXPECT_EQ(layout.fits, 1);
    ScreenPicture shown;
    ASSERT_TRUE(take_screenshot(shared_window, &shown));
    int inside = 0, outside = 0;
    differences_around(shown, expected(), layout.box, &inside, &outside);
    const int area = (layout.box.x1 - layout.box.x0 + 1) * (layout.box.y1 - layout.box.y0 + 1);
    EXPECT_GT(inside, area / 2) << "no panel drawn";
    if (!step.message) {
      EXPECT_EQ(outside, 0);
    }
    viewer.keys_panel = 0;
    viewer.message_count = 0;
    frame();
    // Both buffers, where frames are swapped.
    frame();
    EXPECT_TRUE(shows_expected());
  }
  viewer.dragging = 0;
  ASSERT_TRUE(reshape(kWidth, kHeight));
}

// The panel fits a smallish window: the fonts get smaller and the lines go
// into columns as the window shrinks; only a window too small for the
// smallest font cuts it off, from its top-left corner.
TEST_F(ViewerWindowTest, KeysPanelFitsSmallishWindows) {
  ASSERT_TRUE(start_path(kDisplayPathSwap) || start_path(kDisplayPathDrawPixels));
  struct Case {
    int width, height;
    int fits;
  };
  const Case cases[] = {
      {1600, 1200, 1}, {640, 480, 1}, {800, 300, 1}, {1200, 240, 1},
      {480, 360, 0},   {400, 300, 0}, {120, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const PanelLayout layout = keys_panel_layout(c.width, c.height);
    EXPECT_EQ(layout.fits, c.fits);
    const PixelBox window = {0, 0, c.width - 1, c.height - 1};
    if (c.fits) {
      EXPECT_TRUE(box_within(layout.box, window));
    } else {
      EXPECT_EQ(layout.box.x0, 0);
      EXPECT_EQ(layout.box.y1, c.height - 1);
    }
  }
  // The largest font and one column where there is room.
  EXPECT_EQ(keys_panel_layout(1600, 1200).font, 0);
  EXPECT_EQ(keys_panel_layout(1600, 1200).columns, 1);
}

// The overlay is drawn within a box that later frames erase; every glyph of
// the font must fall inside it, so each path shows the text exactly as
// drawing the whole window does.
TEST_F(ViewerWindowTest, OverlayLooksTheSameOnEveryPath) {
  std::string text;
  for (int c = 32; c < 127; ++c) text += static_cast<char>(c);
  ScreenPicture reference;
  for (int path : {kDisplayPathDrawPixels, kDisplayPathSwap, kDisplayPathCopySubBuffer}) {
    SCOPED_TRACE(display_path_name(path));
    if (!start_path(path)) continue;
    // A shorter text first, which the whole one then replaces.
    overlay(text.c_str() + 50);
    frame();
    overlay(text.c_str());
    frame();
    ScreenPicture shown;
    ASSERT_TRUE(take_screenshot(shared_window, &shown));
    if (reference.rgb.empty())
      reference = shown;
    else
      EXPECT_TRUE(pictures_equal(shown, reference));
  }
  viewer.message_count = 0;
}

std::string path_name(const ::testing::TestParamInfo<int>& info) {
  const char* names[] = {"Auto", "CopySubBuffer", "Swap", "DrawPixels"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, DisplayPath,
                         ::testing::Values(kDisplayPathCopySubBuffer, kDisplayPathSwap,
                                           kDisplayPathDrawPixels),
                         path_name);

}  // namespace

// The opening picture put with Xlib ahead of GL's first frame is exactly
// that frame's pixels: put over the lit relief, the window shows the source
// as GL draws it. A picture of another size than the window is not put,
// which leaves the window as it was.
TEST_F(ViewerWindowTest, FirstPictureIsTheFirstFramesPixels) {
  ASSERT_TRUE(start_path(kDisplayPathSwap) || start_path(kDisplayPathDrawPixels));
  viewer.dragging = 1;
  light_at(300, 200);
  frame();
  viewer.dragging = 0;
  viewer.persist_image = 1;
  frame();
  ASSERT_TRUE(shows_expected());

  Picture narrower;
  Failure why;
  ASSERT_TRUE(allocate_picture(kWidth - 1, kHeight, 3, &narrower, &why, true));
  EXPECT_FALSE(put_first_picture(narrower));
  wait_for_frame();
  EXPECT_TRUE(shows_expected()) << "the relief should still show";

  EXPECT_TRUE(put_first_picture(viewer.picture.source));
  wait_for_frame();
  viewer.persist_image = 0;
  EXPECT_TRUE(shows_expected());
}
