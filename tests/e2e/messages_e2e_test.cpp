// The overlay over the picture's bottom-left corner: an acknowledgement that
// lasts about two seconds, and the ticker that scrolls until turned off.
#include <chrono>
#include <string>

#include "e2e_harness.h"

using Messages = E2eTest;
using Clock = std::chrono::steady_clock;

static double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(Messages, AcknowledgementShowsForAboutTwoSeconds) {
  ASSERT_TRUE(open_sample());
  const int w = sample_.width, h = sample_.height;
  const Clock::time_point typed = Clock::now();
  ASSERT_TRUE(press_key(viewer_, "g"));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 0, h - 60, w / 2, h));
  const double shown = seconds_since(typed);
  ScreenPicture with_message;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &with_message));
  // Text, and nothing but text: the rest of the picture is untouched.
  EXPECT_EQ(count_differences(with_message, sample_, 0, 0, w, h - 60), 0);
  EXPECT_EQ(count_differences(with_message, sample_, w / 2, h - 60, w, h), 0);
  ASSERT_TRUE(wait_for_picture(viewer_.window, sample_));
  const double gone = seconds_since(typed);
  // The message can't vanish before its 2 s are up; a slow machine only
  // makes it look later.
  EXPECT_GE(gone, 1.9);
  EXPECT_LE(gone - shown, 4.0);
}

TEST_F(Messages, TickerScrollsUntilTurnedOff) {
  ASSERT_TRUE(open_sample());
  const int w = sample_.width, h = sample_.height;
  ASSERT_TRUE(press_key(viewer_, "space"));
  ASSERT_TRUE(wait_for_difference(viewer_.window, sample_, 0, h - 60, w, h));
  ScreenPicture first;
  ASSERT_TRUE(stable_screenshot(viewer_.window, &first));
  // The text moves on a character at a time, four steps a second.
  ASSERT_TRUE(wait_for_difference(viewer_.window, first, 0, h - 60, w, h));
  ASSERT_TRUE(press_key(viewer_, "space"));
  EXPECT_TRUE(wait_for_picture(viewer_.window, sample_));
}
