// The overlay: one line of text over the picture, which the window draws
// while any message timer is pending, and the ticker, which scrolls a longer
// text through the same overlay as a chain of short-lived frames.
#include "ui/messages.h"

#include <cstdio>
#include <cstring>

#include "ui/toolkit.h"
#include "ui/viewer_state.h"

constexpr unsigned int kTickerStepMs = 250;
// A frame expires before the next step so that the step finds no message
// live; it is not redrawn away, the next frame simply replaces it.
constexpr unsigned int kFrameMs = 200;
constexpr int kFrameChars = 30;

void show_message(const char* text) { show_message_for(text, kMessageMs, 1); }

void show_message_for(const char* text, unsigned int duration_ms, int redraw_on_expiry) {
  std::snprintf(viewer.message_text.data(), viewer.message_text.size(), "%s", text);
  ++viewer.message_count;
  tk_start_timer(duration_ms, on_message_timer, redraw_on_expiry);
  tk_post_redisplay();
}

void show_file_outcome(const char* text, int failed) {
  show_message(text);
  if (viewer.output_dir[0] == '\0') return;
  std::FILE* console = failed ? stderr : stdout;
  std::fprintf(console, "%s\n", text);
  std::fflush(console);
}

// The overlay stays while any message timer is pending, so a newer message
// keeps its text up until the last of the overlapping timers has fired.
void on_message_timer(int redraw_on_expiry) {
  if (viewer.message_count > 0) --viewer.message_count;
  if (redraw_on_expiry) tk_post_redisplay();
}

// Nothing cancels an armed ticker timer: a chain ends when it finds the
// ticker off. Stopping blanks the overlay at once with an empty frame.
void toggle_ticker(const char* text, int mode) {
  if (viewer.ticker_mode == mode) {
    viewer.ticker_mode = kTickerOff;
    show_message_for("", kFrameMs, 0);
    return;
  }
  std::snprintf(viewer.ticker_text.data(), viewer.ticker_text.size(), "%s", text);
  viewer.ticker_length = static_cast<int>(std::strlen(viewer.ticker_text.data()));
  viewer.ticker_mode = mode;
  viewer.ticker_offset = 0;
  tk_start_timer(kTickerStepMs, on_ticker_timer, 0);
}

static void show_next_frame() {
  char frame[kFrameChars + 1];
  std::snprintf(frame, sizeof frame, "%s", viewer.ticker_text.data() + viewer.ticker_offset);
  if (++viewer.ticker_offset >= viewer.ticker_length) viewer.ticker_offset = 0;
  show_message_for(frame, kFrameMs, 0);
}

// A live message (an acknowledgement, or the frame before) pauses the ticker:
// the step is skipped and the offset kept.
void on_ticker_timer(int value) {
  (void)value;
  if (viewer.ticker_mode == kTickerOff) return;
  if (viewer.message_count == 0) show_next_frame();
  tk_start_timer(kTickerStepMs, on_ticker_timer, 0);
}
