// The overlay: one line of text over the picture, which the window draws
// while any message timer is pending, and the ticker, which scrolls a longer
// text through the same overlay as a chain of short-lived frames.
#include "ui/messages.h"

#include <cstdio>
#include <cstring>


constexpr unsigned int kTickerStepMs = 250;
// A frame expires before the next step so that the step finds no message
// live; it is not redrawn away, the next frame simply replaces it.
constexpr unsigned int kFrameMs = 200;
constexpr int kFrameChars = 30;

void show_message(ViewerState& s, const char* text) { show_message_for(s, text, kMessageMs, 1); }

void show_message_for(ViewerState& s, const char* text, unsigned int duration_ms,
                      int redraw_on_expiry) {
  std::snprintf(s.message_text.data(), s.message_text.size(), "%s", text);
  ++s.message_count;
  s.toolkit->start_timer(duration_ms, kTimerMessage, redraw_on_expiry);
  s.toolkit->post_redisplay();
}

void show_file_outcome(ViewerState& s, const char* text, int failed) {
  show_message(s, text);
  if (s.output_dir[0] == '\0') return;
  std::FILE* console = failed ? stderr : stdout;
  std::fprintf(console, "%s\n", text);
  std::fflush(console);
}

// The overlay stays while any message timer is pending, so a newer message
// keeps its text up until the last of the overlapping timers has fired.
void on_message_timer(ViewerState& s, int redraw_on_expiry) {
  if (s.message_count > 0) --s.message_count;
  if (redraw_on_expiry) s.toolkit->post_redisplay();
}

// Nothing cancels an armed ticker timer: a chain ends when it finds the
// ticker off. Stopping blanks the overlay at once with an empty frame.
void toggle_ticker(ViewerState& s, const char* text, int mode) {
  if (s.ticker_mode == mode) {
    s.ticker_mode = kTickerOff;
    show_message_for(s, "", kFrameMs, 0);
    return;
  }
  std::snprintf(s.ticker_text.data(), s.ticker_text.size(), "%s", text);
  s.ticker_length = static_cast<int>(std::strlen(s.ticker_text.data()));
  s.ticker_mode = mode;
  s.ticker_offset = 0;
  s.toolkit->start_timer(kTickerStepMs, kTimerTicker, 0);
}

static void show_next_frame(ViewerState& s) {
  char frame[kFrameChars + 1];
  std::snprintf(frame, sizeof frame, "%s", s.ticker_text.data() + s.ticker_offset);
  if (++s.ticker_offset >= s.ticker_length) s.ticker_offset = 0;
  show_message_for(s, frame, kFrameMs, 0);
}

// A live message (an acknowledgement, or the frame before) pauses the ticker:
// the step is skipped and the offset kept.
void on_ticker_timer(ViewerState& s) {
  if (s.ticker_mode == kTickerOff) return;
  if (s.message_count == 0) show_next_frame(s);
  s.toolkit->start_timer(kTickerStepMs, kTimerTicker, 0);
}
