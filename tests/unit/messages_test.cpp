// The overlay and the ticker on the recording toolkit's fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/viewer_state.h"
#include "support/toolkit_recorder.h"
#include "ui/messages.h"

namespace {

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override { reset_recorder(viewer); }
  void TearDown() override { EXPECT_EQ(recorded.menu_faults, 0); }
  ViewerState viewer;
};

std::string overlay_text(const ViewerState& viewer) { return viewer.message_text.data(); }

// The text shown by each of the next count ticker steps, 250 ms apart.
std::vector<std::string> next_frames(const ViewerState& viewer, int count) {
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    advance_clock(250);
    frames.push_back(overlay_text(viewer));
  }
  return frames;
}

}  // namespace

TEST_F(Overlay, OverlappingMessagesKeepTheLaterTextUntilBothExpire) {
  show_message(viewer, "first");
  advance_clock(1500);
  show_message(viewer, "second");
  EXPECT_EQ(overlay_text(viewer), "second");
  advance_clock(500);  // the first message's timer fires at 2000 ms
  EXPECT_EQ(viewer.message_count, 1);
  EXPECT_EQ(overlay_text(viewer), "second");
  advance_clock(1499);
  EXPECT_EQ(viewer.message_count, 1);
  advance_clock(1);  // 3500 ms
  EXPECT_EQ(viewer.message_count, 0);
  EXPECT_EQ(recorded.redisplays, 4);  // two shows, two expiries
}

TEST_F(Overlay, ExpiryRedrawsOnlyWhenAsked) {
  struct Case {
    int redraw_on_expiry;
    int redisplays_after_expiry;
  };
  const Case cases[] = {{1, 2}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redraw_on_expiry);
    ViewerState viewer;  // a fresh program for each case
    reset_recorder(viewer);
    show_message_for(viewer, "x", 300, c.redraw_on_expiry);
    EXPECT_EQ(recorded.redisplays, 1);  // a show always redraws
    advance_clock(299);
    EXPECT_EQ(viewer.message_count, 1);
    advance_clock(1);
    EXPECT_EQ(viewer.message_count, 0);
    EXPECT_EQ(recorded.redisplays, c.redisplays_after_expiry);
  }
}

TEST_F(Overlay, MessageCountNeverGoesBelowZero) {
  on_message_timer(viewer, 1);
  EXPECT_EQ(viewer.message_count, 0);
  show_message(viewer, "x");
  on_message_timer(viewer, 0);
  on_message_timer(viewer, 0);
  EXPECT_EQ(viewer.message_count, 0);
}

TEST_F(Overlay, LongTextsAreCut) {
  std::string long_text;
  for (int i = 0; i < 600; ++i) long_text += static_cast<char>('A' + i % 26);

  show_message(viewer, long_text.c_str());
  EXPECT_EQ(overlay_text(viewer), long_text.substr(0, 511));

  toggle_ticker(viewer, long_text.substr(0, 300).c_str(), kTickerAbout);
  EXPECT_EQ(viewer.ticker_length, 256);
  EXPECT_EQ(std::string(viewer.ticker_text.data()), long_text.substr(0, 256));
  advance_clock(2000);  // the long message expires; the next step shows a frame
  EXPECT_EQ(overlay_text(viewer), long_text.substr(0, 30));
  const std::vector<std::string> frames = next_frames(viewer, 256);
  EXPECT_EQ(frames[254], long_text.substr(255, 1));  // the 256th character, alone
  EXPECT_EQ(frames[255], long_text.substr(0, 30));   // and over again
}

TEST_F(Overlay, TickerFramesShrinkToTheEndThenStartOver) {
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);
  EXPECT_EQ(viewer.message_count, 0);  // nothing shows before the first step
  const std::vector<std::string> expected = {
      "abcdefghijkl", "bcdefghijkl", "cdefghijkl", "defghijkl", "efghijkl",
      "fghijkl",      "ghijkl",      "hijkl",      "ijkl",      "jkl",
      "kl",           "l",           "abcdefghijkl"};
  EXPECT_EQ(next_frames(viewer, 13), expected);
  // Each frame asks for one redraw when shown and none when it expires.
  EXPECT_EQ(recorded.redisplays, 13);
}

TEST_F(Overlay, TickerFrameHoldsAtMostThirtyCharacters) {
  toggle_ticker(viewer, "0123456789012345678901234567890123456789", kTickerHelp);
  EXPECT_EQ(next_frames(viewer, 1), std::vector<std::string>{"012345678901234567890123456789"});
  advance_clock(200);  // the frame's 200 ms are over
  EXPECT_EQ(viewer.message_count, 0);
}

TEST_F(Overlay, MessagePausesTheTicker) {
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);
  advance_clock(250);
  EXPECT_EQ(overlay_text(viewer), "abcdefghijkl");
  advance_clock(50);
  show_message(viewer, "hello");  // at 300 ms, live until 2300 ms
  advance_clock(2199);                          // the steps until 2250 ms are skipped
  EXPECT_EQ(overlay_text(viewer), "hello");
  EXPECT_EQ(viewer.ticker_offset, 1);
  advance_clock(1);  // 2500 ms: on from the same offset
  EXPECT_EQ(overlay_text(viewer), "bcdefghijkl");
}

TEST_F(Overlay, TickerStartedUnderAMessageWaitsForIt) {
  show_message(viewer, "hello");
  advance_clock(100);
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);  // steps at 350, 600, ... 2100 ms
  advance_clock(1999);
  EXPECT_EQ(overlay_text(viewer), "hello");
  advance_clock(1);  // 2100 ms: the first step after the message expired
  EXPECT_EQ(overlay_text(viewer), "abcdefghijkl");
}

TEST_F(Overlay, StoppingBlanksTheOverlayAtOnce) {
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);
  advance_clock(260);  // a frame is showing
  const int redisplays = recorded.redisplays;
  toggle_ticker(viewer, "ignored", kTickerAbout);
  EXPECT_EQ(viewer.ticker_mode, kTickerOff);
  EXPECT_EQ(overlay_text(viewer), "");
  EXPECT_EQ(viewer.message_count, 2);  // the frame and the blank
  EXPECT_EQ(recorded.redisplays, redisplays + 1);
  advance_clock(200);
  EXPECT_EQ(viewer.message_count, 0);
  EXPECT_EQ(recorded.redisplays, redisplays + 1);  // expiries don't redraw
  advance_clock(50);                               // the chain's next firing
  EXPECT_EQ(pending_timers(kTimerTicker), 0);
}

TEST_F(Overlay, StoppingEmptiesALiveMessage) {
  toggle_ticker(viewer, "abcdefghijkl", kTickerInfo);
  show_message(viewer, "Glassy mode ON");
  toggle_ticker(viewer, "ignored", kTickerInfo);
  advance_clock(1000);
  EXPECT_EQ(viewer.message_count, 1);  // the message's own time runs on
  EXPECT_EQ(overlay_text(viewer), "");
}

TEST_F(Overlay, SwitchingModeShowsTheNewTextAtTheNextStep) {
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);
  advance_clock(260);
  toggle_ticker(viewer, "ABCDEFGHIJKL", kTickerInfo);
  EXPECT_EQ(viewer.ticker_mode, kTickerInfo);
  EXPECT_EQ(overlay_text(viewer), "abcdefghijkl");  // the old frame stays
  advance_clock(240);                         // the old chain's step at 500 ms
  EXPECT_EQ(overlay_text(viewer), "ABCDEFGHIJKL");
  EXPECT_EQ(pending_timers(kTimerTicker), 2);  // both chains live on
}

TEST_F(Overlay, ExtraChainsStepFasterButNeverWithinAFrame) {
  // Chains armed at 0, 210 and 230 ms: the first steps at 250 ms; the one
  // armed at 210 fires at 460 ms, just after that frame has expired, and
  // takes over.
  toggle_ticker(viewer, "abcdefghijklmnopqrstuvwxyz", kTickerAbout);
  advance_clock(210);
  toggle_ticker(viewer, "abcdefghijklmnopqrstuvwxyz", kTickerInfo);
  advance_clock(20);
  toggle_ticker(viewer, "abcdefghijklmnopqrstuvwxyz", kTickerHelp);
  EXPECT_EQ(pending_timers(kTimerTicker), 3);
  std::vector<unsigned long> step_times;
  int offset = viewer.ticker_offset;
  for (int ms = 0; ms < 5000; ++ms) {
    advance_clock(1);
    if (viewer.ticker_offset == offset) continue;
    offset = viewer.ticker_offset;
    step_times.push_back(recorded.now_ms);
  }
  ASSERT_GE(step_times.size(), 19u);
  EXPECT_EQ(step_times[0], 250u);
  EXPECT_EQ(step_times[1], 460u);
  unsigned long shortest = 250;
  for (size_t i = 1; i < step_times.size(); ++i) {
    SCOPED_TRACE(step_times[i]);
    const unsigned long gap = step_times[i] - step_times[i - 1];
    EXPECT_GT(gap, 200u);
    EXPECT_LE(gap, 250u);
    if (gap < shortest) shortest = gap;
  }
  EXPECT_LT(shortest, 250u);
}

TEST_F(Overlay, StoppingEndsEveryChainUnlessRestartedWithinAStep) {
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);
  advance_clock(100);
  toggle_ticker(viewer, "abcdefghijkl", kTickerInfo);
  advance_clock(10);
  toggle_ticker(viewer, "", kTickerInfo);  // off
  advance_clock(250);
  EXPECT_EQ(pending_timers(kTimerTicker), 0);

  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);
  advance_clock(10);
  toggle_ticker(viewer, "", kTickerAbout);  // off, the chain's next firing still ahead
  advance_clock(10);
  toggle_ticker(viewer, "abcdefghijkl", kTickerAbout);  // on again before it fires
  advance_clock(1000);
  EXPECT_EQ(pending_timers(kTimerTicker), 2);
}
