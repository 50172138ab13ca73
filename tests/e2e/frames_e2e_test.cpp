// Frames of a drag, as the window shows them: after the first frame a move
// of the light redraws only what changed, and still every frame is, pixel
// for pixel, what embossa-render draws for the same light, whatever the
// settings, the overlay, the window's size or what covered it.
#include <string>
#include <vector>

#include "e2e_harness.h"

namespace {

// Pointer positions from the window's top-left corner.
struct Point {
  int x, y;
};

std::string describe(const Point& p) {
  return "pointer at " + std::to_string(p.x) + ", " + std::to_string(p.y);
}

class Frames : public E2eTest {
 protected:
  // What a window of width x height shows while the pointer holds the light
  // at p, with these embossa-render options.
  ::testing::AssertionResult expected_view(const Point& p, int width, int height,
                                           std::vector<std::string> options, ScreenPicture* view) {
    options.insert(options.end(), {"--light", std::to_string(p.x) + "," +
                                                  std::to_string(height - p.y)});
    if (height != sample_.height)
      options.insert(options.end(), {"--window-height", std::to_string(height)});
    ScreenPicture relief;
    const ::testing::AssertionResult rendered = render(options, &relief);
    if (!rendered) return rendered;
    *view = window_view(relief, width, height);
    return ::testing::AssertionSuccess();
  }

  // Moves the pointer to p, pressing the left button there when press is
  // set, and waits until the window shows what embossa-render draws.
  ::testing::AssertionResult light_and_expect(const Point& p, bool press, int width, int height,
                                              const std::vector<std::string>& options,
                                              ScreenPicture* view) {
    const ::testing::AssertionResult expected = expected_view(p, width, height, options, view);
    if (!expected) return expected;
    // In screen coordinates, which xdotool takes even where the window's
    // would be negative.
    const ::testing::AssertionResult moved =
        pointer_then(0, window_x_ + p.x, window_y_ + p.y,
                     press ? std::vector<std::string>{"mousedown", "1"} : std::vector<std::string>{});
    if (!moved) return moved;
    return wait_for_picture(viewer_.window, *view);
  }

  // Moves the window's top-left corner to (x, y) on the screen.
  ::testing::AssertionResult move_window(int x, int y) {
    window_x_ = x;
    window_y_ = y;
    return xdotool({"windowmove", "--sync", std::to_string(viewer_.window), std::to_string(x),
                    std::to_string(y)});
  }

  // The overlay's corner of the window: its bottom 60 rows, left half.
  ::testing::AssertionResult wait_around_overlay(const ScreenPicture& view) {
    return wait_for_picture_around(viewer_.window, view, 0, view.height - 60, view.width / 2,
                                   view.height);
  }
  ::testing::AssertionResult wait_for_overlay(const ScreenPicture& view) {
    return wait_for_difference(viewer_.window, view, 0, view.height - 60, view.width / 2,
                               view.height);
  }

  int window_x_ = 0, window_y_ = 0;  // where the window's top-left corner is on the screen
};

// A drag through the picture and out past each of its edges, for each kind
// of shading. The window is moved away from the screen's corner so that the
// pointer can leave it on every side.
TEST_F(Frames, DragsAcrossTheEdgesShowTheWholeRelief) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // typed before the drag
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"light map", {}, {}},
      {"glass", {"g"}, {"--glass"}},
      {"blend", {"plus", "plus", "plus", "plus", "plus", "plus"}, {"--transparency", "30"}},
      {"glass, blend and palette 3",
       {"g", "plus", "plus", "3"},
       {"--glass", "--transparency", "10", "--palette", "3"}},
      {"damping mode", {"l"}, {"--damping", "256"}},
  };
  const int w = sample_.width, h = sample_.height;
  const Point points[] = {{400, 300}, {408, 296}, {w - 5, h - 2}, {w + 30, h + 40},
                          {-60, 300}, {100, -50}, {20, 20},       {400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open_sample());
    ASSERT_TRUE(move_window(200, 150));
    for (const std::string& key : c.keys) ASSERT_TRUE(press_key(viewer_, key));
    for (const Point& p : points) {
      SCOPED_TRACE(describe(p));
      ScreenPicture view;
      ASSERT_TRUE(light_and_expect(p, &p == points, w, h, c.options, &view));
    }
    ASSERT_TRUE(release_left(viewer_));
    EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
    close_viewer(&viewer_);
    window_x_ = window_y_ = 0;
  }
}

// An acknowledgement and the ticker come and go over a drag: while they
// show, the rest of the window follows the light; once they have gone,
// nothing of them is left. With persistence turned on during the drag the
// relief stays after the release.
TEST_F(Frames, MessagesAndTheTickerComeAndGoDuringADrag) {
  ASSERT_TRUE(open_sample());
  const int w = sample_.width, h = sample_.height;
  ScreenPicture view;
  ASSERT_TRUE(light_and_expect({400, 300}, true, w, h, {}, &view));

  ASSERT_TRUE(type_key("p"));
  ASSERT_TRUE(wait_for_overlay(view));
  ASSERT_TRUE(expected_view({430, 320}, w, h, {}, &view));
  ASSERT_TRUE(move_pointer(viewer_, 430, 320));
  EXPECT_TRUE(wait_around_overlay(view)) << "the relief does not follow the light under a message";
  EXPECT_TRUE(wait_for_picture(viewer_.window, view)) << "the message left something behind";

  ASSERT_TRUE(type_key("space"));
  ASSERT_TRUE(wait_for_overlay(view));
  ASSERT_TRUE(expected_view({380, 280}, w, h, {}, &view));
  ASSERT_TRUE(move_pointer(viewer_, 380, 280));
  EXPECT_TRUE(wait_around_overlay(view)) << "the relief does not follow the light under the ticker";
  ASSERT_TRUE(type_key("space"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view)) << "the ticker left something behind";

  ASSERT_TRUE(release_left(viewer_));
  ScreenPicture after;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &after));
  EXPECT_TRUE(pictures_equal(after, view)) << "the relief did not persist";
}

// Persistence keeps the relief of one drag; the next drag starts from it and
// a capture after frames that redrew only part of the window holds the whole
// relief.
TEST_F(Frames, NextDragAndCapturesStartFromTheLastRelief) {
  ASSERT_TRUE(open_sample());
  const int w = sample_.width, h = sample_.height;
  ASSERT_TRUE(press_key(viewer_, "p"));
  ScreenPicture view;
  ASSERT_TRUE(light_and_expect({200, 200}, true, w, h, {}, &view));
  ASSERT_TRUE(light_and_expect({230, 240}, false, w, h, {}, &view));
  ASSERT_TRUE(release_left(viewer_));
  ScreenPicture after;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &after));
  EXPECT_TRUE(pictures_equal(after, view));

  const Point points[] = {{600, 400}, {610, 395}, {640, 380}};
  for (const Point& p : points) {
    SCOPED_TRACE(describe(p));
    ASSERT_TRUE(light_and_expect(p, &p == points, w, h, {}, &view));
  }
  ASSERT_TRUE(type_key("Return"));
  EXPECT_TRUE(wait_for_file(path("capture100.jpeg"), jpeg_bytes(dir_, view, 90)));
  ASSERT_TRUE(release_left(viewer_));

  // Without persistence the source comes back, and the drag after that
  // starts from the relief all the same.
  ASSERT_TRUE(press_key(viewer_, "p"));
  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));
  ASSERT_TRUE(light_and_expect({500, 100}, true, w, h, {}, &view));
  ASSERT_TRUE(light_and_expect({510, 110}, false, w, h, {}, &view));
  ASSERT_TRUE(release_left(viewer_));
  ASSERT_TRUE(press_key(viewer_, "Return"));
  EXPECT_TRUE(wait_for_file(path("capture101.jpeg"), jpeg_bytes(dir_, view, 90)));
}

// Another window over part of the viewer and then gone: what it covered is
// drawn again, whatever the window showed, even when the light moves at once.
TEST_F(Frames, UncoveredPartsAreDrawnAgain) {
  struct Case {
    const char* name;
    bool persist;  // turn persistence on and drag before covering
    bool held;     // keep the button held while covered
  };
  const Case cases[] = {
      {"source picture", false, false},
      {"persisted relief", true, false},
      {"during a drag", false, true},
  };
  const int w = sample_.width, h = sample_.height;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(open_sample());
    ScreenPicture view = sample_;
    if (c.persist) {
      ASSERT_TRUE(press_key(viewer_, "p"));
    }
    if (c.persist || c.held) {
      ASSERT_TRUE(light_and_expect({300, 250}, true, w, h, {}, &view));
    }
    if (c.persist) {
      ASSERT_TRUE(release_left(viewer_));
    }
    ASSERT_TRUE(wait_for_picture(viewer_.window, view));

    const unsigned long cover = cover_screen_area(100, 100, 300, 200);
    ASSERT_NE(cover, 0UL);
    ASSERT_TRUE(wait_for_difference(viewer_.window, view, 100, 100, 400, 300));
    remove_cover(cover);
    if (c.held) {
      EXPECT_TRUE(light_and_expect({310, 255}, false, w, h, {}, &view));
      ASSERT_TRUE(release_left(viewer_));
    } else {
      EXPECT_TRUE(wait_for_picture(viewer_.window, view));
    }
    close_viewer(&viewer_);
  }
}

// A window shorter than the picture shades fewer rows, a larger one shows
// black beside the picture; in each the drag goes on exactly.
TEST_F(Frames, ReshapesDuringADragKeepTheReliefExact) {
  ASSERT_TRUE(open_sample());
  const int w = sample_.width;
  ScreenPicture view;
  ASSERT_TRUE(light_and_expect({300, 200}, true, w, sample_.height, {}, &view));
  struct Step {
    int width, height;  // the window's size for this step
    Point held;         // where the light was left by the last move
    Point moved;        // where the pointer goes next
  };
  const Step steps[] = {
      {w, 400, {300, 0}, {350, 100}},
      {1000, 700, {350, 400}, {500, 650}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.width) + " x " + std::to_string(step.height));
    // The light keeps its distance from the bottom edge until the pointer moves.
    ASSERT_TRUE(expected_view(step.held, step.width, step.height, {}, &view));
    ASSERT_TRUE(resize_window(viewer_, step.width, step.height));
    EXPECT_TRUE(wait_for_picture(viewer_.window, view));
    ASSERT_TRUE(light_and_expect(step.moved, false, step.width, step.height, {}, &view));
  }
  ASSERT_TRUE(release_left(viewer_));
  EXPECT_TRUE(wait_for_picture(viewer_.window, window_view(sample_, 1000, 700)));
}

// Full screen: the picture in the bottom-left corner of a larger window,
// a drag through it and past its top, and a setting changed mid-drag.
TEST_F(Frames, FullScreenDragsKeepTheReliefExact) {
  ASSERT_TRUE(open_sample());
  ASSERT_TRUE(press_key(viewer_, "f"));
  ASSERT_TRUE(wait_for_size(viewer_.window, 1600, 1200));
  ScreenPicture view;
  const Point points[] = {{700, 900}, {705, 890}, {900, 500}, {1300, 1000}};
  for (const Point& p : points) {
    SCOPED_TRACE(describe(p));
    ASSERT_TRUE(light_and_expect(p, &p == points, 1600, 1200, {}, &view));
  }
  ASSERT_TRUE(type_key("g"));
  ASSERT_TRUE(expected_view(points[3], 1600, 1200, {"--glass"}, &view));
  EXPECT_TRUE(wait_for_picture(viewer_.window, view));
  ASSERT_TRUE(light_and_expect({1250, 1050}, false, 1600, 1200, {"--glass"}, &view));
  ASSERT_TRUE(release_left(viewer_));
  EXPECT_TRUE(wait_for_picture(viewer_.window, window_view(sample_, 1600, 1200)));
}

}  // namespace
